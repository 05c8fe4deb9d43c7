/** The texts of the status bar. */
import { type ProofreadingStatus, proofreadingStatusText } from "../../editor";
import type { LineKind } from "../../screenplay";

/** "scene heading" reads "Scene Heading". */
export function capitaliseWords(text: string): string {
  return text.replace(/(^|\s)(\S)/g, (_, space: string, first: string) => space + first.toUpperCase());
}

export function elementColour(kind: LineKind): string {
  if (kind === "synopsis") return "#6ee7b7";
  if (kind === "note" || kind === "boneyard") return "#fcd34d";
  return "#e50914";
}

/** A count with the web view's locale grouping ("1,234" in English). */
export function groupedNumber(value: number): string {
  return value.toLocaleString();
}

/** The spelling status; a status the editor has not moved past "disabled" yet still reads as a count. */
export function spellingStatusText(status: ProofreadingStatus): string {
  return proofreadingStatusText(status.state === "disabled" ? { ...status, state: "ready" } : status);
}
