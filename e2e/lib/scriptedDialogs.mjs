// Scripted answers for the program's native dialogs (QF_TEST_DIALOGS, test builds only) and the
// transcript of the dialogs it showed; see src/platform/scripted_dialogs.hpp for the line format.
import { existsSync, readFileSync, writeFileSync } from "node:fs";
import { join } from "node:path";

/** Answers and transcript files named after `name` in `folder`; pass `env` to the program. */
export function scriptedDialogs(folder, name) {
  const answers = join(folder, `${name}-answers.jsonl`);
  const transcript = join(folder, `${name}-transcript.jsonl`);
  writeFileSync(answers, "");
  return {
    env: { QF_TEST_DIALOGS: answers, QF_TEST_DIALOG_LOG: transcript },
    answer: (...lines) => lines.forEach((line) => writeFileSync(answers, JSON.stringify(line) + "\n", { flag: "a" })),
    transcript: () => (existsSync(transcript) ? readFileSync(transcript, "utf8").split("\n").filter(Boolean).map((l) => JSON.parse(l)) : []),
  };
}
