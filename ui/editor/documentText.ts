/**
 * The document as one string, kept per document version. A change rebuilds it from the previous
 * version's string and the changed ranges instead of joining every line of the document again, which
 * on a long script costs more than the keystroke itself.
 */
import type { ChangeSet, Text } from "@codemirror/state";

export class DocumentText {
  private doc: Text | null = null;
  private text = "";

  /** The text of `doc` after `changes` turned `startDoc` into it. */
  afterChange(startDoc: Text, changes: ChangeSet, doc: Text): string {
    if (doc !== this.doc) {
      this.text = startDoc === this.doc ? applyChanges(this.text, changes) : doc.toString();
      this.doc = doc;
    }
    return this.text;
  }
}

/** `text` with the changes applied; the same string `changes.apply` gives as a document. */
export function applyChanges(text: string, changes: ChangeSet): string {
  let result = "";
  let at = 0;
  changes.iterChanges((fromA, toA, _fromB, _toB, inserted) => {
    result += text.slice(at, fromA) + inserted.toString();
    at = toA;
  });
  return result + text.slice(at);
}

/** Whether `doc` holds exactly `text`, read piece by piece without joining the document into a string. */
export function holdsText(doc: Text, text: string): boolean {
  if (doc.length !== text.length) return false;
  let at = 0;
  for (const pieces = doc.iter(); !pieces.next().done; ) {
    if (!text.startsWith(pieces.value, at)) return false;
    at += pieces.value.length;
  }
  return true;
}
