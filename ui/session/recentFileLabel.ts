import type { RecentFile } from "../desktop/fileTypes";

export const SYNCED_RECENT_SUFFIX = "Synced with QuillFrame";

/** The menu label of a recent file: its name, marked when the file is linked to a web draft. */
export function recentFileLabel(file: RecentFile, linkedPaths: ReadonlySet<string>): string {
  return linkedPaths.has(file.path) ? `${file.name} \u00b7 ${SYNCED_RECENT_SUFFIX}` : file.name;
}
