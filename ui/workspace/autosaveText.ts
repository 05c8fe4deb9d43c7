export interface AutosaveStatus {
  status: string;
  lastSavedAt?: string | null;
  errorMessage?: string | null;
  resourceLabel?: string | null;
  /** With "error": "save" when a save the writer asked for failed; the autosave otherwise. */
  failed?: "save" | null;
}

/** Two-digit hours and minutes of a saved moment in the web view's locale, or "just now". */
export function savedTimeText(at: string): string {
  const date = new Date(at);
  if (Number.isNaN(date.getTime())) return "just now";
  return date.toLocaleTimeString(undefined, { hour: "2-digit", minute: "2-digit" });
}

/** What the title bar says about saving. */
export function autosaveText({ status, lastSavedAt, errorMessage, resourceLabel, failed }: AutosaveStatus, timeText = savedTimeText): string {
  const word = resourceLabel ? resourceLabel.toLowerCase() : "";
  const capitalised = word ? word[0].toUpperCase() + word.slice(1) : "";
  const base = capitalised ? `${capitalised} autosave` : "Autosave";
  // A failed Save or Save As is not the autosave's failure: the label names the save.
  if (status === "error" && failed === "save") {
    const saveBase = capitalised ? `${capitalised} save` : "Save";
    return errorMessage ? `${saveBase} failed: ${errorMessage}` : `${saveBase} failed`;
  }
  switch (status) {
    case "unsaved":
      return `${capitalised || "Changes"} not saved yet`;
    case "saving":
      return word ? `Saving ${word}…` : "Saving…";
    case "error":
      return errorMessage ? `${base} failed: ${errorMessage}` : `${base} failed`;
  }
  if (lastSavedAt) return `${capitalised} saved ${timeText(lastSavedAt)}`.trimStart();
  return `${base} ready`;
}
