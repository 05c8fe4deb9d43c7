import type { SavedFile } from "../desktop/fileTypes";
import type { SaveState } from "./saveState";

export interface AutosaveStatus {
  status: "error" | "saving" | "unsaved" | "saved";
  errorMessage?: string;
  lastSavedAt?: string;
  resourceLabel: "Script" | "Changes";
}

/** The moment as ISO text, or null when a date cannot hold it. */
function isoTime(ms: number): string | null {
  const date = new Date(ms);
  return Number.isNaN(date.getTime()) ? null : date.toISOString();
}

/** What the title bar shows about saving. */
export function autosaveStatus(file: SavedFile | null, isDirty: boolean, saveState: SaveState): AutosaveStatus {
  if (saveState.kind === "error") return { status: "error", errorMessage: saveState.message, resourceLabel: "Script" };
  if (saveState.kind === "saving") return { status: "saving", resourceLabel: "Script" };
  if (file && isDirty) return { status: "unsaved", resourceLabel: "Changes" };
  if (file) {
    const lastSavedAt = saveState.kind === "saved" ? saveState.at : isoTime(file.modifiedMs);
    // A time a date cannot hold (a file dated far in the future) is not shown: the label says the
    // script is saved without a time.
    return lastSavedAt === null ? { status: "saved", resourceLabel: "Script" } : { status: "saved", lastSavedAt, resourceLabel: "Script" };
  }
  return { status: "unsaved", resourceLabel: "Script" };
}
