/** The typing aids as one switchable extension. */
import { indentLess, indentMore } from "@codemirror/commands";
import { type Extension, Prec } from "@codemirror/state";
import { keymap } from "@codemirror/view";
import type { BooleanPreference } from "../../preferences/preferences";
import { cueWaiting } from "./cueWaiting";
import { convertLineBackward, convertLineForward } from "./elementTab";
import { continueElement } from "./enterContinuation";
import { lazyScreenplayCompletion } from "./lazyCompletion";

export const SCREENPLAY_TYPING_PREFERENCE: BooleanPreference = {
  key: "quillframe:writer:screenplay-typing",
  defaultValue: true,
};

export function screenplayTypingExtension(enabled: boolean): Extension {
  if (!enabled) {
    return keymap.of([
      { key: "Tab", run: indentMore },
      { key: "Shift-Tab", run: indentLess },
    ]);
  }
  return [
    cueWaiting(),
    lazyScreenplayCompletion(),
    Prec.high(
      keymap.of([
        { key: "Tab", run: convertLineForward },
        { key: "Shift-Tab", run: convertLineBackward },
        { key: "Enter", run: continueElement },
      ]),
    ),
  ];
}
