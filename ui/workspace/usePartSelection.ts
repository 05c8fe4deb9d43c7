import { useCallback, useEffect, useMemo, useState } from "react";
import { listReadingParts, type ReadingPart } from "../layout/readingParts";
import { buildScriptStructure } from "../screenplay/structure";
import type { ScriptToken } from "../screenplay/types";
import { effectiveSelection, togglePart } from "./partSelection";

export interface PartSelection {
  parts: ReadingPart[];
  selection: readonly string[];
  toggle: (id: string) => void;
  clear: () => void;
}

const NONE: readonly string[] = [];

/**
 * The read view's highlighted parts. Parts that leave the script drop out of the selection, but the
 * kept selection is only cut once parsing has caught up, so a half-typed cue does not lose its part.
 */
export function usePartSelection(tokens: readonly ScriptToken[], isParsing: boolean, wanted: boolean): PartSelection {
  const [stored, setStored] = useState<readonly string[]>(NONE);
  const parts = useMemo(() => (wanted ? listReadingParts(buildScriptStructure(tokens).blocks) : []), [tokens, wanted]);
  const ids = useMemo(() => new Set(parts.map((part) => part.id)), [parts]);
  const selection = wanted ? effectiveSelection(stored, ids) : stored;
  useEffect(() => {
    if (wanted && !isParsing && selection !== stored) setStored(selection);
  }, [wanted, isParsing, selection, stored]);
  const toggle = useCallback((id: string) => setStored((current) => togglePart(current, id)), []);
  const clear = useCallback(() => setStored(NONE), []);
  return { parts, selection, toggle, clear };
}
