/**
 * Completion of character names, locations, times of day, scene-heading prefixes, cue extensions and
 * transitions, drawn from the script itself.
 */
import {
  autocompletion,
  type Completion,
  type CompletionContext as CodeMirrorCompletionContext,
  type CompletionResult,
  startCompletion,
} from "@codemirror/autocomplete";
import type { EditorState, Extension, Text } from "@codemirror/state";
import type { EditorView } from "@codemirror/view";
import { lineKindAt, lineKinds } from "../elementStyling";
import type { LineKind } from "../textModel";
import { titlePageEnd } from "../titlePage";
import { findCompletionContext } from "./completionContext";
import { completionOptions, type ScreenplayCompletion } from "./completionOptions";
import { waitingLine } from "./cueWaiting";
import { buildScriptVocabulary, type ScriptVocabulary } from "./scriptVocabulary";

// One vocabulary per version of the document and its classification.
const vocabularyCache = new WeakMap<Text, { kinds: readonly LineKind[]; vocabulary: ScriptVocabulary }>();

export function scriptVocabularyOf(state: EditorState): ScriptVocabulary {
  const kinds = lineKinds(state);
  const cached = vocabularyCache.get(state.doc);
  if (cached && cached.kinds === kinds) return cached.vocabulary;
  const vocabulary = buildScriptVocabulary(state.doc.toJSON(), kinds);
  vocabularyCache.set(state.doc, { kinds, vocabulary });
  return vocabulary;
}

/** The options at the cursor, with offsets in the cursor's line; empty when nothing is offered. */
export function completionsAt(state: EditorState): { lineFrom: number; options: ScreenplayCompletion[] } {
  const head = state.selection.main.head;
  const line = state.doc.lineAt(head);
  const none = { lineFrom: line.from, options: [] };
  if (line.text.slice(head - line.from).trim() !== "") return none;
  const context = findCompletionContext({
    before: line.text.slice(0, head - line.from),
    kind: lineKindAt(state, line.number),
    previousLineBlank: line.number === 1 || state.doc.line(line.number - 1).text.trim() === "",
    inTitlePage: line.number <= titlePageEnd(state.doc),
    waiting: waitingLine(state) === line.number,
  });
  if (!context) return none;
  return { lineFrom: line.from, options: completionOptions(context, scriptVocabularyOf(state), line.number) };
}

interface OptionCompletion extends Completion {
  option: ScreenplayCompletion;
}

function applyOption(view: EditorView, option: ScreenplayCompletion, lineFrom: number) {
  const from = lineFrom + option.from;
  const to = view.state.selection.main.head;
  view.dispatch({
    changes: { from, to, insert: option.insert },
    selection: { anchor: from + option.insert.length },
    userEvent: "input.complete",
    scrollIntoView: true,
  });
  if (option.reopen) startCompletion(view);
}

function screenplayCompletionSource(context: CodeMirrorCompletionContext): CompletionResult | null {
  const { lineFrom, options } = completionsAt(context.state);
  if (options.length === 0) return null;
  const from = lineFrom + options.reduce((least, o) => Math.min(least, o.from), Number.POSITIVE_INFINITY);
  return {
    from,
    filter: false,
    options: options.map(
      (option): OptionCompletion => ({
        label: option.label,
        detail: option.detail,
        option,
        apply: (view) => applyOption(view, option, lineFrom),
      }),
    ),
    getMatch: (completion) => {
      const matched = (completion as OptionCompletion).option.matched;
      return matched > 0 ? [0, matched] : [];
    },
  };
}

export function screenplayCompletion(): Extension {
  return autocompletion({
    override: [screenplayCompletionSource],
    icons: false,
    activateOnTyping: true,
    closeOnBlur: true,
  });
}
