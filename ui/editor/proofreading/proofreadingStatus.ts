/** The proofreading status the editor reports, and how the status bar reads it. */

export type ProofreadingState = "disabled" | "downloading" | "loading" | "ready" | "error" | "feedback";

export interface ProofreadingStatus {
  state: ProofreadingState;
  count: number;
  feedback?: string;
}

export const DISABLED_STATUS: ProofreadingStatus = { state: "disabled", count: 0 };

/** The status line's text; "" while switched off. */
export function proofreadingStatusText(status: ProofreadingStatus): string {
  switch (status.state) {
    case "disabled":
      return "";
    case "feedback":
      return status.feedback ?? "";
    // The engine is part of the program and loads from it: the first load downloads nothing, so it
    // reads as loading too.
    case "downloading":
    case "loading":
      return "Checking spelling…";
    case "error":
      return "Spell check unavailable";
    case "ready":
      return `${status.count} ${status.count === 1 ? "misspelling" : "misspellings"}`;
  }
}

/** Whether the status bar offers "Previous misspelling" and "Next misspelling". */
export function offersIssueButtons(status: ProofreadingStatus): boolean {
  return status.state === "ready" && status.count > 0;
}
