/**
 * The parts highlighted in Read mode. The workspace hands `parts`, `selection`, `toggle` and `clear` to
 * `HighlightPartsBar`, `selection` to `ReadView` as `highlightParts` and to the PDF export.
 */
import { useCallback, useEffect, useMemo, useRef, useState } from "react";
import { MAX_HIGHLIGHTED_PARTS } from "../../layout/highlightColours";
import { listReadingParts, type ReadingPart } from "../../layout/readingParts";
import { buildScriptStructure, type ScriptToken } from "../../screenplay";

export interface ReadingPartSelection {
  parts: ReadingPart[];
  /** The picked parts that the script still has, in the order picked. */
  selection: string[];
  toggle: (id: string) => void;
  clear: () => void;
}

/** The picks without the ids the script no longer has. */
export function effectiveSelection(picked: readonly string[], parts: readonly ReadingPart[]): string[] {
  const ids = new Set(parts.map((part) => part.id));
  return picked.filter((id) => ids.has(id));
}

/** Removes a picked id, or adds it at the end unless the limit is reached. */
export function toggledSelection(picked: readonly string[], id: string): string[] {
  if (picked.includes(id)) return picked.filter((other) => other !== id);
  if (picked.length >= MAX_HIGHLIGHTED_PARTS) return [...picked];
  return [...picked, id];
}

export function useReadingPartSelection(previewTokens: ScriptToken[], isParsing: boolean): ReadingPartSelection {
  const parts = useMemo(() => listReadingParts(buildScriptStructure(previewTokens).blocks), [previewTokens]);
  const [picked, setPicked] = useState<string[]>([]);
  const selection = useMemo(() => effectiveSelection(picked, parts), [picked, parts]);
  const selectionNow = useRef(selection);
  selectionNow.current = selection;

  // Parts that left the script leave the stored picks too, but only once the parse has caught up
  // with the text: a half-typed cue must not drop a part the writer picked.
  useEffect(() => {
    if (!isParsing && selection.length !== picked.length) setPicked(selection);
  }, [isParsing, selection, picked]);

  const toggle = useCallback((id: string) => setPicked(toggledSelection(selectionNow.current, id)), []);
  const clear = useCallback(() => setPicked([]), []);
  return { parts, selection, toggle, clear };
}
