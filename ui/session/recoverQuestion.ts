import type { Recovery } from "../desktop/fileTypes";

/** The text of the offer to recover unsaved changes after the program ended without saving. */
export function recoverQuestion(record: Recovery): string {
  const what = record.name ? `\u201c${record.name}\u201d` : "a new script";
  const when = new Date(record.savedAtMs).toLocaleString();
  return `QuillFrame Writer closed with unsaved changes to ${what} (last kept ${when}). Recover them?`;
}
