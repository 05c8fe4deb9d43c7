/**
 * Room under what floats over the editor. Notices float over the bottom of the window without moving
 * anything; where they lie over the text column, the editor keeps that much room after the script's end
 * (so the last lines can always be scrolled above them), keeps the caret out from under them while the
 * writer types, and scrolls the caret's line clear once when a notice comes down over it.
 */
import { EditorSelection, StateEffect, StateField, type Extension } from "@codemirror/state";
import { EditorView, ViewPlugin, type PluginValue, type ViewUpdate } from "@codemirror/view";

/** A rectangle in window coordinates. */
export interface Box {
  left: number;
  top: number;
  right: number;
  bottom: number;
}

/** What floats over the page: where it is now, and word whenever that may have changed. */
export interface OverlaySource {
  /** The rectangles shown now; none while nothing shows. */
  rects(): readonly Box[];
  /** Calls `onChange` whenever the rectangles may have changed; answers the way to stop. */
  watch(onChange: () => void): () => void;
}

/** Space kept between the text and an overlay's top edge. */
export const OVERLAY_GAP_PX = 8;

/**
 * The window line from which the text column is hidden at the bottom of the editor's view: the highest
 * top of the overlays that lie over the column, or null when none does.
 */
export function coveredFrom(view: Box, column: Box, overlays: readonly Box[]): number | null {
  let from: number | null = null;
  for (const o of overlays) {
    const across = o.left < column.right && o.right > column.left;
    const within = o.top < view.bottom && o.bottom > view.top;
    if (across && within) from = from === null ? o.top : Math.min(from, o.top);
  }
  return from === null ? null : Math.max(from, view.top);
}

/** How far up from the bottom of the view the overlays reach, with the gap; 0 when they are not over the text. */
export function coveredHeight(view: Box, from: number | null): number {
  return from === null ? 0 : Math.ceil(view.bottom - from + OVERLAY_GAP_PX);
}

export interface ScrollPlace {
  scrollTop: number;
  scrollHeight: number;
  clientHeight: number;
}

/**
 * The room to keep after the script's end: what the overlays cover now, but never so little that the
 * editor would have to scroll back to fit (taking the room away while the writer looks into it would
 * move every line on the screen). Less room is taken once the writer has scrolled up out of it.
 */
export function endRoom(covered: number, currentRoom: number, place: ScrollPlace): number {
  const withoutRoom = place.scrollHeight - place.clientHeight - currentRoom;
  const inUse = Math.ceil(place.scrollTop - withoutRoom);
  return Math.max(covered, inUse, 0);
}

const setRoom = StateEffect.define<number>();

const roomField = StateField.define<number>({
  create: () => 0,
  update(room, tr) {
    for (const effect of tr.effects) if (effect.is(setRoom)) room = effect.value;
    return room;
  },
  provide: (field) =>
    EditorView.contentAttributes.compute([field], (state): Record<string, string> => {
      const room = state.field(field);
      return room > 0 ? { style: `padding-bottom: calc(var(--writer-cm6-padding, 0px) + ${room}px)` } : {};
    }),
});

interface Measured {
  room: number;
  covered: number;
  /** The caret's line lies (partly) under an overlay that was not there at the last look. */
  caretHidden: boolean;
}

/** Keeps the editor's end and caret clear of the overlays of `source`. */
export function overlayRoom(source: OverlaySource): Extension {
  const plugin = ViewPlugin.fromClass(
    class implements PluginValue {
      private covered = 0;
      private overlaysShown = 0;
      /**
       * The window line the overlays hide the column from, as last measured. Kept, because the editor asks
       * for it at every scroll into view (each keystroke): a notice, the window's size or the column's
       * place changing brings a fresh look, so the keystroke itself reads no layout here.
       */
      coverFrom: number | null = null;
      private destroyed = false;
      /**
       * The view scrolled since the last look. Only then may room be given back: read at any other
       * moment (a notice going while the editor measures lines it had only estimated), the room in view
       * can seem smaller than it is, and taking it away would drop the lines under the next notice.
       */
      private scrolled = false;
      private readonly stopWatching: () => void;
      private readonly onScroll = () => {
        // Room kept only while the writer looked into it goes once they scroll up out of it.
        if (this.view.state.field(roomField) > this.covered) {
          this.scrolled = true;
          this.schedule();
        }
      };

      constructor(private readonly view: EditorView) {
        this.stopWatching = source.watch(() => this.schedule());
        view.scrollDOM.addEventListener("scroll", this.onScroll, { passive: true });
        this.schedule();
      }

      update(update: ViewUpdate) {
        // The column can move under a notice (a wider layout, a resized stage); with none showing and no
        // room kept, the editor's own changes need no look.
        const involved = this.overlaysShown > 0 || this.covered > 0 || update.state.field(roomField) > 0;
        if (update.geometryChanged && involved) this.schedule();
      }

      destroy() {
        this.destroyed = true;
        this.stopWatching();
        this.view.scrollDOM.removeEventListener("scroll", this.onScroll);
      }

      /** Where the overlays lie over the text now; null while the editor is not laid out. */
      coverTop(): { view: Box; from: number | null } | null {
        const scroller = this.view.scrollDOM;
        const rect = scroller.getBoundingClientRect();
        if (rect.width === 0 && rect.height === 0) return null;
        const view = { left: rect.left, top: rect.top, right: rect.left + scroller.clientWidth, bottom: rect.top + scroller.clientHeight };
        const column = this.view.contentDOM.getBoundingClientRect();
        const overlays = source.rects();
        this.overlaysShown = overlays.length;
        const from = coveredFrom(view, column, overlays);
        this.coverFrom = from;
        return { view, from };
      }

      schedule() {
        this.view.requestMeasure({ key: this, read: () => this.read(), write: (measured) => this.write(measured) });
      }

      read(): Measured | null {
        const cover = this.coverTop();
        if (!cover) return null;
        const covered = coveredHeight(cover.view, cover.from);
        const current = this.view.state.field(roomField);
        const room = this.scrolled ? endRoom(covered, current, this.view.scrollDOM) : Math.max(covered, current);
        this.scrolled = false;
        let caretHidden = false;
        if (cover.from !== null && covered > this.covered) {
          const block = this.view.lineBlockAt(this.view.state.selection.main.head);
          const top = this.view.documentTop + block.top;
          const bottom = this.view.documentTop + block.bottom;
          caretHidden = bottom > cover.from && top < cover.view.bottom;
        }
        return { room, covered, caretHidden };
      }

      write(measured: Measured | null) {
        if (!measured) return;
        this.covered = measured.covered;
        const { room, caretHidden } = measured;
        if (room === this.view.state.field(roomField) && !caretHidden) return;
        // The view is measuring now and takes no transaction until it is done.
        queueMicrotask(() => {
          if (this.destroyed) return;
          const line = this.view.state.doc.lineAt(this.view.state.selection.main.head);
          this.view.dispatch({
            effects: [
              setRoom.of(room),
              ...(caretHidden ? [EditorView.scrollIntoView(EditorSelection.range(line.from, line.to), { y: "nearest" })] : []),
            ],
          });
        });
      }
    },
  );
  return [
    roomField,
    plugin,
    // Whatever scrolls the caret into view (typing, moving it, a jump) keeps it above the overlays.
    EditorView.coveredMargins.of((view) => {
      const top = view.plugin(plugin)?.coverFrom ?? null;
      return top === null ? null : { bottom: top - OVERLAY_GAP_PX, elt: view.dom };
    }),
  ];
}
