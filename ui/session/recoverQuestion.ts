import type { Recovery } from "../desktop/fileTypes";

/** The text of the offer to recover unsaved changes after the program ended without saving. */
export function recoverQuestion(record: Recovery): string {
  const what = record.name ? `\u201c${record.name}\u201d` : "a new script";
  const date = new Date(record.savedAtMs);
  // A copy whose time no date can hold says so instead of "Invalid Date".
  const when = Number.isNaN(date.getTime()) ? "at an unknown time" : date.toLocaleString();
  return `QuillFrame Writer closed with unsaved changes to ${what} (last kept ${when}). Recover them?`;
}
