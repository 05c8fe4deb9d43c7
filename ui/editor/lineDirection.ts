/**
 * Each line of the script laid out in the direction of its first strong letter (`dir="auto"`), as the
 * PDF and the read view lay it out: a Hebrew or Arabic line reads right to left with its full stop at its
 * left end, a Latin one left to right, whatever the lines around them hold. The editor reads each line's
 * direction from its element (`perLineTextDirection`), so the cursor moves through a line in its own
 * direction. Only the lines drawn are decorated.
 */
import type { Extension } from "@codemirror/state";
import { Decoration, type DecorationSet, EditorView, ViewPlugin, type ViewUpdate } from "@codemirror/view";

const ownDirection = Decoration.line({ attributes: { dir: "auto" } });

function decorationsOf(view: EditorView): DecorationSet {
  const ranges = [];
  for (const { from, to } of view.visibleRanges) {
    for (let pos = from; pos <= to; ) {
      const line = view.state.doc.lineAt(pos);
      ranges.push(ownDirection.range(line.from));
      pos = line.to + 1;
    }
  }
  return Decoration.set(ranges, true);
}

const lineDirections = ViewPlugin.fromClass(
  class {
    decorations: DecorationSet;
    constructor(view: EditorView) {
      this.decorations = decorationsOf(view);
    }
    update(update: ViewUpdate) {
      if (update.docChanged || update.viewportChanged) this.decorations = decorationsOf(update.view);
    }
  },
  { decorations: (plugin) => plugin.decorations },
);

export function lineDirectionExtension(): Extension {
  return [EditorView.perLineTextDirection.of(true), lineDirections];
}
