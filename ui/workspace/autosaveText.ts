export interface AutosaveStatus {
  status: string;
  lastSavedAt?: string | null;
  errorMessage?: string | null;
  resourceLabel?: string | null;
}

/** Two-digit hours and minutes of a saved moment in the web view's locale, or "just now". */
export function savedTimeText(at: string): string {
  const date = new Date(at);
  if (Number.isNaN(date.getTime())) return "just now";
  return date.toLocaleTimeString(undefined, { hour: "2-digit", minute: "2-digit" });
}

/** What the title bar says about saving. */
export function autosaveText({ status, lastSavedAt, errorMessage, resourceLabel }: AutosaveStatus, timeText = savedTimeText): string {
  const word = resourceLabel ? resourceLabel.toLowerCase() : "";
  const capitalised = word ? word[0].toUpperCase() + word.slice(1) : "";
  const base = capitalised ? `${capitalised} autosave` : "Autosave";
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
