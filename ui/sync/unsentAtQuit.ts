/** What the writer is told when the program closes before a saved change reached QuillFrame. */
export const UNSENT_AT_QUIT_TITLE = "Not on QuillFrame yet";
export const UNSENT_AT_QUIT_QUIT = "Quit";
export const UNSENT_AT_QUIT_STAY = "Keep open";

const fileName = (path: string) => path.slice(path.lastIndexOf("/") + 1) || path;
const quoted = (path: string) => `\u201c${fileName(path)}\u201d`;

/** The question for the saved changes of `paths` that could not be sent in time. */
export function unsentAtQuitText(paths: readonly string[]): string {
  const names = paths.map(quoted);
  if (names.length <= 1) {
    return (
      `Your last save of ${names[0] ?? "this script"} has not reached QuillFrame yet. It goes up at the next start of ` +
      "QuillFrame Writer, or when you next open the script. The file on this computer has it."
    );
  }
  const list = `${names.slice(0, -1).join(", ")} and ${names.at(-1)}`;
  return (
    `Your last saves of ${list} have not reached QuillFrame yet. They go up at the next start of QuillFrame Writer, ` +
    "or when you next open the scripts. The files on this computer have them."
  );
}
