import type { SavedFile } from "../desktop/fileTypes";
import type { SaveState } from "./saveState";

export interface AutosaveStatus {
  status: "error" | "saving" | "unsaved" | "saved";
  errorMessage?: string;
  /** What failed with "error": a save the writer asked for, or else the autosave. */
  failed?: "save";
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
  if (saveState.kind === "error") {
    const status: AutosaveStatus = { status: "error", errorMessage: saveState.message, resourceLabel: "Script" };
    return saveState.during === "save" ? { ...status, failed: "save" } : status;
  }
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
