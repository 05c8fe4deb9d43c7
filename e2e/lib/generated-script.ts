// Prints the generated test script of N minutes (one page each) on standard output:
//   npx vite-node e2e/lib/generated-script.ts 120
import { generateScript } from "../../ui/layout/testing/generateScript";

process.stdout.write(generateScript(Number(process.argv[2] ?? 120)).text);
