/**
 * Read-only mode: the writer can still focus, select, search and scroll, but no edit gets through,
 * except a whole new text put in place by the owner (an outside replacement).
 */
import { Annotation, EditorState, type Extension } from "@codemirror/state";
import { EditorView } from "@codemirror/view";

/** Marks the transaction that puts the owner's new text in place. */
export const outsideReplacement = Annotation.define<boolean>();

export function readOnlyExtension(enabled: boolean): Extension {
  if (!enabled) return [];
  return [
    EditorState.readOnly.of(true),
    EditorView.editable.of(false),
    EditorView.contentAttributes.of({ tabindex: "0", "aria-readonly": "true" }),
    EditorState.transactionFilter.of((tr) =>
      tr.docChanged && !tr.annotation(outsideReplacement) ? [] : tr,
    ),
  ];
}
