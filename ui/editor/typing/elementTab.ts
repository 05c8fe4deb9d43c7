/**
 * Tab and Shift-Tab: turn the current line into the next or previous screenplay element, or start a
 * character cue on a blank line.
 */
import { indentLess, indentMore } from "@codemirror/commands";
import type { EditorState, TransactionSpec } from "@codemirror/state";
import type { Command, EditorView } from "@codemirror/view";
import { lineKindAt } from "../elementStyling";
import { splitDualMarker } from "../textModel";
import { setCueWaiting, waitingLine } from "./cueWaiting";
import { openCompletion } from "./lazyCompletion";
import { ELEMENT_CYCLE, convertTo, isCycleKind, stripForcing, verifiesAs, type CycleKind } from "./elementConversion";

export type TabDirection = 1 | -1;

/** What Tab does on the current line; `openCompletion` asks for the list of names. */
export type TabOutcome =
  | { kind: "indent" }
  | { kind: "none" }
  | { kind: "edit"; spec: TransactionSpec; openCompletion: boolean };

const NEEDS_BLANK_BEFORE = new Set<CycleKind>(["character", "scene-heading", "transition"]);
const NEEDS_BLANK_AFTER = new Set<CycleKind>(["scene-heading", "transition"]);

function isBlankLine(state: EditorState, lineNumber: number): boolean {
  return state.doc.line(lineNumber).text.trim() === "";
}

/** The line's text in its next element kind in the given direction, or null when none fits. */
export function cycleConversion(text: string, kind: CycleKind, direction: TabDirection): { kind: CycleKind; text: string } | null {
  const stripped = stripForcing(kind === "character" ? splitDualMarker(text).text : text);
  if (stripped === "") return null;
  const own = ELEMENT_CYCLE.indexOf(kind);
  for (let step = 1; step < ELEMENT_CYCLE.length; step++) {
    const next = ELEMENT_CYCLE[(own + direction * step + ELEMENT_CYCLE.length) % ELEMENT_CYCLE.length];
    const converted = convertTo(next, stripped);
    if (verifiesAs(converted, next)) return { kind: next, text: converted };
  }
  return null;
}

export function tabOutcome(state: EditorState, direction: TabDirection): TabOutcome {
  const doc = state.doc;
  if (state.selection.ranges.some((r) => doc.lineAt(r.from).number !== doc.lineAt(r.to).number)) {
    return { kind: "indent" };
  }
  const line = doc.lineAt(state.selection.main.head);
  const kind = lineKindAt(state, line.number);
  const waiting = waitingLine(state);

  if (line.text.trim() === "") {
    if (kind === "boneyard") return { kind: "none" };
    if (direction === 1 && waiting !== line.number) {
      return { kind: "edit", spec: { effects: setCueWaiting.of(line.number) }, openCompletion: true };
    }
    return { kind: "edit", spec: { effects: setCueWaiting.of(null) }, openCompletion: false };
  }

  let converted: string;
  let blankBefore = false;
  let blankAfter = false;
  if (kind === "dialogue") {
    converted = `(${line.text.trim()})`;
  } else if (kind === "parenthetical") {
    converted = line.text.trim().replace(/^\(\s*/, "").replace(/\s*\)$/, "");
  } else {
    if (!isCycleKind(kind)) return { kind: "none" };
    const result = cycleConversion(line.text, kind, direction);
    if (!result) return { kind: "none" };
    converted = result.text;
    blankBefore = NEEDS_BLANK_BEFORE.has(result.kind) && line.number > 1 && !isBlankLine(state, line.number - 1);
    blankAfter = NEEDS_BLANK_AFTER.has(result.kind) && line.number < doc.lines && !isBlankLine(state, line.number + 1);
  }

  const insert = `${blankBefore ? "\n" : ""}${converted}${blankAfter ? "\n" : ""}`;
  const cursor = line.from + (blankBefore ? 1 : 0) + converted.length;
  return {
    kind: "edit",
    spec: {
      changes: { from: line.from, to: line.to, insert },
      selection: { anchor: cursor },
      effects: setCueWaiting.of(null),
      scrollIntoView: true,
      userEvent: "input.convert",
    },
    openCompletion: false,
  };
}

function tabCommand(direction: TabDirection): Command {
  return (view: EditorView) => {
    if (view.state.readOnly) return true;
    const outcome = tabOutcome(view.state, direction);
    if (outcome.kind === "indent") return direction === 1 ? indentMore(view) : indentLess(view);
    if (outcome.kind === "edit") {
      view.dispatch(outcome.spec);
      if (outcome.openCompletion) openCompletion(view);
    }
    // The key always stays with the typing aids, even when nothing changes.
    return true;
  };
}

export const convertLineForward: Command = tabCommand(1);
export const convertLineBackward: Command = tabCommand(-1);
