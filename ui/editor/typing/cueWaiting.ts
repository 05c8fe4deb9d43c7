/**
 * Cue waiting: the line on which the writer started a character cue with Tab. While it waits, an
 * empty line shows the "CHARACTER" placeholder and typed letters come out in capitals.
 */
import { type EditorState, type Extension, StateEffect, StateField } from "@codemirror/state";
import { Decoration, EditorView, WidgetType } from "@codemirror/view";

export const CUE_PLACEHOLDER = "CHARACTER";

/** Sets the waiting line (1-based) or clears it (null). */
export const setCueWaiting = StateEffect.define<number | null>();

export const cueWaitingField = StateField.define<number | null>({
  create: () => null,
  update(waiting, tr) {
    for (const effect of tr.effects) if (effect.is(setCueWaiting)) waiting = effect.value;
    if (waiting === null) return null;
    if (tr.docChanged) {
      // The waiting line follows its start through the change; it is dropped once that start is gone.
      const oldStart = tr.startState.doc.line(Math.min(waiting, tr.startState.doc.lines)).from;
      const newStart = tr.changes.mapPos(oldStart, -1);
      const line = tr.newDoc.lineAt(newStart);
      waiting = line.from === newStart ? line.number : null;
    }
    if (waiting !== null && tr.newDoc.lineAt(tr.newSelection.main.head).number !== waiting) return null;
    return waiting;
  },
});

export function waitingLine(state: EditorState): number | null {
  return state.field(cueWaitingField, false) ?? null;
}

class CuePlaceholderWidget extends WidgetType {
  eq() {
    return true;
  }
  toDOM() {
    const span = document.createElement("span");
    span.className = "cm-cue-placeholder";
    span.setAttribute("aria-hidden", "true");
    span.textContent = CUE_PLACEHOLDER;
    return span;
  }
  ignoreEvent() {
    return false;
  }
}

const cuePlaceholder = EditorView.decorations.compute([cueWaitingField, "doc"], (state) => {
  const waiting = state.field(cueWaitingField);
  if (waiting === null || waiting > state.doc.lines) return Decoration.none;
  const line = state.doc.line(waiting);
  if (line.length > 0) return Decoration.none;
  return Decoration.set([Decoration.widget({ widget: new CuePlaceholderWidget(), side: 1 }).range(line.from)]);
});

// Letters typed on the waiting line are put in as capitals.
const upperCaseOnWaitingLine = EditorView.inputHandler.of((view, from, to, text) => {
  const waiting = waitingLine(view.state);
  if (waiting === null || view.state.doc.lineAt(from).number !== waiting) return false;
  const upper = text.toUpperCase();
  if (upper === text) return false;
  view.dispatch({
    changes: { from, to, insert: upper },
    selection: { anchor: from + upper.length },
    userEvent: "input.type",
    scrollIntoView: true,
  });
  return true;
});

export function cueWaiting(): Extension {
  return [cueWaitingField, cuePlaceholder, upperCaseOnWaitingLine];
}
