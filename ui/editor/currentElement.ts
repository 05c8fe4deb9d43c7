/**
 * The element kind of the cursor's line for the status bar: the lines up to the cursor classified one
 * by one from a fresh state, without the look-ahead of the editor's styling. Runs on every keystroke,
 * so the classifier state is kept at checkpoints; a change only re-walks the lines after the last
 * checkpoint before it.
 */
import { commonPrefixLength } from "./commonAffixes";
import { classifyLine, createLineState, isInTitlePage, type LineClassifierState, type LineKind } from "./textModel";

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
  return walk(text, cursor, 0, createLineState(), () => {});
}

// The first line whose span, line end included, holds the cursor; "action" when none does.
function walk(
  text: string,
  cursor: number,
  from: number,
  state: LineClassifierState,
  checkpoint: (start: number, lineIndex: number, state: LineClassifierState) => void,
): CurrentElement {
  let start = from;
  for (let index = 0; ; index++) {
    checkpoint(start, index, state);
    const end = text.indexOf("\n", start);
    const lineEnd = end < 0 ? text.length : end;
    const line = text.slice(start, lineEnd);
    const kind = classifyLine(line, state);
    if (cursor >= start && cursor <= lineEnd) return { kind, titlePage: isInTitlePage(state), preview: previewOf(line) };
    if (end < 0 || cursor < start) return NO_LINE;
    start = end + 1;
  }
}

/** The same answers as `currentElementOf`, remembering classifier states between calls. */
export class CurrentElementFinder {
  private text = "";
  // The state before the line that starts at `start`, for line starts in increasing order.
  private checkpoints: Array<{ start: number; state: LineClassifierState }> = [];

  find(text: string, cursor: number): CurrentElement {
    if (text !== this.text) {
      // A checkpoint stays right while everything before its line is unchanged.
      const unchanged = commonPrefixLength(this.text, text);
      let keep = this.checkpoints.length;
      while (keep > 0 && this.checkpoints[keep - 1].start > unchanged) keep--;
      this.checkpoints.length = keep;
      this.text = text;
    }
    let resume = { start: 0, state: createLineState() };
    for (const point of this.checkpoints) {
      if (point.start > cursor) break;
      resume = point;
    }
    const known = this.checkpoints.length > 0 ? this.checkpoints[this.checkpoints.length - 1].start : -1;
    return walk(text, cursor, resume.start, { ...resume.state }, (start, index, state) => {
      if (index > 0 && index % CHECKPOINT_LINES === 0 && start > known) {
        this.checkpoints.push({ start, state: { ...state } });
      }
    });
  }
}
