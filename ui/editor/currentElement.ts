/**
 * The element kind of the cursor's line for the status bar: the lines up to the cursor classified one
 * by one from a fresh state, without the look-ahead of the editor's styling for lone cues (a "[[" is a
 * note only where its "]]" follows below, as everywhere). Runs on every keystroke, so the classifier
 * state is kept at checkpoints; a change only re-walks the lines after the last checkpoint before it
 * that no "[[" above it, still waiting for its "]]", ties to the lines below.
 */
import { commonPrefixLength } from "./commonAffixes";
import {
  classifyLine,
  createLineState,
  isInTitlePage,
  leavesNoteUnsettled,
  noteClosingsBelow,
  type LineClassifierState,
  type LineKind,
} from "./textModel";

export interface CurrentElement {
  kind: LineKind;
  /** The line is a line of the title page (its kind is then "action", as the editor reads it). */
  titlePage: boolean;
  preview: string;
}

const PREVIEW_LENGTH = 100;
const CHECKPOINT_LINES = 128;
const NO_LINE: CurrentElement = { kind: "action", titlePage: false, preview: "" };

function previewOf(line: string): string {
  return line.length > PREVIEW_LENGTH ? `${line.slice(0, PREVIEW_LENGTH)}…` : line;
}

/** The plain form: classifies every line from the start up to the cursor's line. */
export function currentElementOf(text: string, cursor: number): CurrentElement {
  return walk(text, cursor, 0, createLineState(), () => {}) ?? NO_LINE;
}

/** The lines of the text from the line that starts at `from`, by their index from there (found when asked). */
function linesFrom(text: string, from: number): (index: number) => string | undefined {
  const starts = [from];
  return (index) => {
    while (starts.length <= index && starts[starts.length - 1] <= text.length) {
      const end = text.indexOf("\n", starts[starts.length - 1]);
      starts.push(end < 0 ? text.length + 1 : end + 1);
    }
    const start = starts[index];
    if (start === undefined || start > text.length) return undefined;
    const end = text.indexOf("\n", start);
    return text.slice(start, end < 0 ? text.length : end);
  };
}

// The first line whose span, line end included, holds the cursor; "action" when none does. Null when
// `mostLines` lines were read without coming to it.
function walk(
  text: string,
  cursor: number,
  from: number,
  state: LineClassifierState,
  checkpoint: (start: number, lineIndex: number, state: LineClassifierState, unsettled: boolean) => void,
  unsettledBefore = false,
  mostLines = Infinity,
): CurrentElement | null {
  let start = from;
  const closings = noteClosingsBelow(linesFrom(text, from));
  let unsettled = unsettledBefore;
  for (let index = 0; ; index++) {
    checkpoint(start, index, state, unsettled);
    if (index >= mostLines) return null;
    const end = text.indexOf("\n", start);
    const lineEnd = end < 0 ? text.length : end;
    const line = text.slice(start, lineEnd);
    const kind = classifyLine(line, state, () => closings(index));
    unsettled = leavesNoteUnsettled(line, unsettled);
    if (cursor >= start && cursor <= lineEnd) return { kind, titlePage: isInTitlePage(state), preview: previewOf(line) };
    if (end < 0 || cursor < start) return NO_LINE;
    start = end + 1;
  }
}

/**
 * The same answers as `currentElementOf`, remembering classifier states between calls. A walk may be
 * given a number of lines to read at most: the first look at the end of a long script reads every line
 * above it, and a page that must answer meanwhile (a recovery copy due) takes it in parts.
 */
export class CurrentElementFinder {
  private text = "";
  // The state before the line that starts at `start`, for line starts in increasing order.
  // `unsettled`: a "[[" above the line still waits for its "]]" (`leavesNoteUnsettled`), so the state
  // depends on the lines below too.
  private checkpoints: Array<{ start: number; state: LineClassifierState; unsettled: boolean }> = [];

  find(text: string, cursor: number): CurrentElement;
  /** The cursor's element; null when `mostLines` lines were read without coming to it (the next call goes on from there). */
  find(text: string, cursor: number, mostLines: number): CurrentElement | null;
  find(text: string, cursor: number, mostLines = Infinity): CurrentElement | null {
    if (text !== this.text) {
      // A checkpoint stays right while everything before its line is unchanged.
      const unchanged = commonPrefixLength(this.text, text);
      let keep = this.checkpoints.length;
      while (keep > 0 && (this.checkpoints[keep - 1].start > unchanged || this.checkpoints[keep - 1].unsettled)) keep--;
      this.checkpoints.length = keep;
      this.text = text;
    }
    let resume = { start: 0, state: createLineState(), unsettled: false };
    for (const point of this.checkpoints) {
      if (point.start > cursor) break;
      resume = point;
    }
    const known = this.checkpoints.length > 0 ? this.checkpoints[this.checkpoints.length - 1].start : -1;
    return walk(
      text,
      cursor,
      resume.start,
      { ...resume.state },
      (start, index, state, unsettled) => {
        if (index > 0 && index % CHECKPOINT_LINES === 0 && start > known) {
          this.checkpoints.push({ start, state: { ...state }, unsettled });
        }
      },
      resume.unsettled,
      mostLines,
    );
  }
}
