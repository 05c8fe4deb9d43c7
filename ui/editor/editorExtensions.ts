/** The editor's extensions, in the order they are installed. */
import { defaultKeymap, history, historyKeymap } from "@codemirror/commands";
import { indentUnit } from "@codemirror/language";
import { type Compartment, EditorState, type Extension } from "@codemirror/state";
import { EditorView, keymap, placeholder, type ViewUpdate } from "@codemirror/view";
import { screenplayElementStyling } from "./elementStyling";
import { noteAnchorsExtension } from "./notes/noteAnchorsExtension";
import { overlayRoom, type OverlaySource } from "./overlayRoom";
import { readOnlyExtension } from "./readOnly";
import { lazySearch } from "./lazySearch";
import { lineDirectionExtension } from "./lineDirection";
import { screenplayLayoutExtension } from "./screenplayLayout";
import { searchPhrases } from "./searchPhrases";
import { screenplayTypingExtension } from "./typing/screenplayTyping";

export interface EditorCompartments {
  typing: Compartment;
  layout: Compartment;
  readOnly: Compartment;
}

export interface EditorSettings {
  screenplayTypingEnabled: boolean;
  screenplayLayoutEnabled: boolean;
  readOnly: boolean;
  placeholder: string;
  ariaLabel: string;
  onManualSave: () => void;
  onUpdate: (update: ViewUpdate) => void;
  /** A note's marker in the gutter was clicked. */
  onNoteSelect?: (noteId: string) => void;
  /** The proofreader's compartment (empty while proofreading is off). */
  proofreading?: Extension;
  /** What floats over the editor (the notices), kept clear of the caret and the script's end. */
  overlays?: OverlaySource;
}

export function editorExtensions(compartments: EditorCompartments, settings: EditorSettings): Extension {
  return [
    history(),
    compartments.typing.of(screenplayTypingExtension(settings.screenplayTypingEnabled)),
    compartments.layout.of(screenplayLayoutExtension(settings.screenplayLayoutEnabled)),
    compartments.readOnly.of(readOnlyExtension(settings.readOnly)),
    keymap.of([
      {
        key: "Mod-s",
        run: () => {
          settings.onManualSave();
          return true;
        },
        preventDefault: true,
      },
      ...historyKeymap,
    ]),
    // The search keys sit between the history's and the default ones.
    lazySearch(),
    keymap.of(defaultKeymap),
    searchPhrases,
    EditorView.lineWrapping,
    lineDirectionExtension(),
    indentUnit.of("  "),
    EditorState.tabSize.of(2),
    placeholder(settings.placeholder),
    screenplayElementStyling(),
    noteAnchorsExtension((id) => settings.onNoteSelect?.(id)),
    settings.proofreading ?? [],
    settings.overlays ? overlayRoom(settings.overlays) : [],
    EditorView.contentAttributes.of({ "aria-label": settings.ariaLabel, spellcheck: "false" }),
    EditorView.updateListener.of(settings.onUpdate),
  ];
}
