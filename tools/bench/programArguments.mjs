// The builds a real-program bench compares: `--program PATH` (repeated; this build when none is given)
// and `--runs N`.
import { binary } from "../../e2e/lib/launcher.mjs";

export function programArguments(argv = process.argv.slice(2)) {
  const programs = [];
  let runs = 1;
  for (let i = 0; i < argv.length; i++) {
    if (argv[i] === "--program") programs.push(argv[++i]);
    else if (argv[i] === "--runs") runs = Number(argv[++i]);
    else throw new Error(`unknown argument ${argv[i]}`);
  }
  if (programs.length === 0) programs.push(binary);
  return { programs, runs };
}
