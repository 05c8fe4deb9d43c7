import type { SavedFile } from "../desktop/fileTypes";
import type { SaveState } from "./saveState";

export interface AutosaveStatus {
  status: "error" | "saving" | "unsaved" | "saved";
  errorMessage?: string;
  lastSavedAt?: string;
  resourceLabel: "Script" | "Changes";
}

/** What the title bar shows about saving. */
export function autosaveStatus(file: SavedFile | null, isDirty: boolean, saveState: SaveState): AutosaveStatus {
  if (saveState.kind === "error") return { status: "error", errorMessage: saveState.message, resourceLabel: "Script" };
  if (saveState.kind === "saving") return { status: "saving", resourceLabel: "Script" };
  if (file && isDirty) return { status: "unsaved", resourceLabel: "Changes" };
  if (file) {
    const lastSavedAt = saveState.kind === "saved" ? saveState.at : new Date(file.modifiedMs).toISOString();
    return { status: "saved", lastSavedAt, resourceLabel: "Script" };
  }
  return { status: "unsaved", resourceLabel: "Script" };
}
