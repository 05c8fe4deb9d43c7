/**
 * Enter: finish a waiting cue, and add the blank lines Fountain expects after each element so the
 * writer lands where the next element belongs.
 */
import type { EditorState, TransactionSpec } from "@codemirror/state";
import type { Command } from "@codemirror/view";
import { lineKindAt, noteOpenAfter } from "../elementStyling";
import { couldStartCue, type LineKind } from "../textModel";
import { setCueWaiting, waitingLine } from "./cueWaiting";
import { titlePageEnd } from "../titlePage";
import { cueFromLine } from "./elementConversion";

const BREAKS_AFTER: Partial<Record<LineKind, string>> = {
  character: "\n",
  parenthetical: "\n",
  "scene-heading": "\n\n",
  transition: "\n\n",
  action: "\n\n",
  dialogue: "\n\n",
  // A note, a section or a synopsis stands apart from what follows, as action does: with one line break
  // the name typed next would read as more of the paragraph instead of a cue.
  note: "\n\n",
  section: "\n\n",
  synopsis: "\n\n",
};

/** The edit Enter makes, or null to leave the key to the editor's own Enter. */
export function enterContinuation(state: EditorState): TransactionSpec | null {
  const selection = state.selection;
  if (selection.ranges.length !== 1 || !selection.main.empty) return null;
  const doc = state.doc;
  const head = selection.main.head;
  const line = doc.lineAt(head);
  const atEnd = head === line.to;
  const waiting = waitingLine(state) === line.number;
  const previousBlank = line.number === 1 || doc.line(line.number - 1).text.trim() === "";

  if (waiting && atEnd) {
    const cue = cueFromLine({ text: line.text, previousLineBlank: previousBlank });
    if (cue) {
      const insert = `${cue.insertBlankLineBefore ? "\n" : ""}${cue.text}\n`;
      return {
        changes: { from: line.from, to: line.to, insert },
        selection: { anchor: line.from + insert.length },
        effects: setCueWaiting.of(null),
        scrollIntoView: true,
        userEvent: "input",
      };
    }
  }

  if (!atEnd || line.text.trim() === "") return null;
  let kind = lineKindAt(state, line.number);
  const nextBlank = line.number === doc.lines || doc.line(line.number + 1).text.trim() === "";
  // A single capital or a number typed as a cue still shows as action; Enter treats it as the cue.
  if (waiting || (kind === "action" && nextBlank && couldStartCue(line.text, previousBlank))) kind = "character";
  // Inside a note still open after this line, or one being typed whose "]]" has not come yet, a blank
  // line would end the note: the editor's own Enter.
  if (noteOpenAfter(state, line.number)) return null;
  const insert = BREAKS_AFTER[kind];
  if (!insert) return null;
  if (line.number <= titlePageEnd(doc)) return null;
  return {
    changes: { from: head, insert },
    selection: { anchor: head + insert.length },
    effects: setCueWaiting.of(null),
    scrollIntoView: true,
    userEvent: "input",
  };
}

export const continueElement: Command = (view) => {
  if (view.state.readOnly) return false;
  const spec = enterContinuation(view.state);
  if (!spec) return false;
  view.dispatch(spec);
  return true;
};
