/** Writing text to the system clipboard through the web view's clipboard writer. */

export const CLIPBOARD_UNAVAILABLE = "Clipboard unavailable";

export async function writeClipboardText(text: string): Promise<void> {
  const clipboard = typeof navigator === "undefined" ? undefined : navigator.clipboard;
  if (text === "" || typeof clipboard?.writeText !== "function") throw new Error(CLIPBOARD_UNAVAILABLE);
  await clipboard.writeText(text);
}
