import type { SavedCopy, SyncClient, SyncCopies } from "./syncTypes";

const NOT_SAVED = "The copy was not saved.";
const SAME_FILE = "The copy would have been this script itself, so it was not saved.";

/** A path reduced for comparison: "\" as "/", no empty or "." parts, ".." applied, lower case. */
function normalisedPath(path: string): string {
  const parts: string[] = [];
  for (const part of path.replace(/\\/g, "/").split("/")) {
    if (part === "" || part === ".") continue;
    if (part === "..") parts.pop();
    else parts.push(part);
  }
  return parts.join("/").toLowerCase();
}

function notTheScript(scriptPath: string, copy: SavedCopy): SavedCopy {
  if (normalisedPath(scriptPath) === normalisedPath(copy.path)) throw new Error(SAME_FILE);
  return copy;
}

function isSameFileError(error: unknown): boolean {
  return error instanceof Error && error.message === SAME_FILE;
}

/** Copies are written beside the script (or the app's own folder); when that fails the writer is asked where. */
export function createSyncCopies(client: SyncClient): SyncCopies {
  return {
    async saveCopy(path, suggestedName, contents) {
      try {
        return notTheScript(path, await client.saveCopy(path, suggestedName, contents));
      } catch (error) {
        if (isSameFileError(error)) throw error;
        console.warn("desktop: sync copy could not be saved; asking", error);
      }
      const chosen = await client.saveCopyAs(path, suggestedName, contents);
      if (chosen === null) throw new Error(NOT_SAVED);
      return notTheScript(path, chosen);
    },
  };
}
