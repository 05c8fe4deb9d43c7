import { useEffect, useRef, useState } from "react";
import { HIGHLIGHT_COLOURS, MAX_HIGHLIGHTED_PARTS, selectionColourIndex } from "./highlightColours";
import type { ReadingPart } from "./readingParts";
import "./partPicker.css";

export interface PartPickerProps {
  parts: ReadingPart[];
  selection: readonly string[];
  onToggle: (id: string) => void;
  maxParts?: number;
  autoFocus?: boolean;
}

export function PartSwatch({ colour }: { colour: number }) {
  return <span className="writer-read__swatch" data-part-swatch={colour} style={{ background: HIGHLIGHT_COLOURS[colour].hex }} aria-hidden="true" />;
}

/** Searchable list of parts with a check box each; at the limit, unticked boxes are disabled. */
export function PartPicker({ parts, selection, onToggle, maxParts = MAX_HIGHLIGHTED_PARTS, autoFocus = false }: PartPickerProps) {
  const [query, setQuery] = useState("");
  const search = useRef<HTMLInputElement>(null);
  useEffect(() => {
    if (autoFocus) search.current?.focus();
  }, [autoFocus]);
  const needle = query.trim().toLowerCase();
  const shown = needle === "" ? parts : parts.filter((p) => p.label.toLowerCase().includes(needle));
  const full = selection.length >= maxParts;
  return (
    <div className="writer-read__picker">
      <input
        ref={search}
        className="writer-read__picker-search"
        type="search"
        aria-label="Search parts"
        placeholder="Search parts"
        autoComplete="off"
        value={query}
        onChange={(e) => setQuery(e.target.value)}
      />
      {full && <p role="status" className="writer-read__picker-note">{`That's the most parts at once (${maxParts}). Clear one to add another.`}</p>}
      {shown.length === 0 ? (
        <p className="writer-read__picker-note">{`No part matches “${query}”.`}</p>
      ) : (
        <ul className="writer-read__picker-list">
          {shown.map((part) => {
            const colour = selectionColourIndex(selection, part.id);
            const ticked = colour >= 0;
            return (
              <li key={part.id}>
                <label className="writer-read__picker-row">
                  <input type="checkbox" checked={ticked} disabled={full && !ticked} onChange={() => onToggle(part.id)} />
                  <span className="writer-read__picker-label">{part.label}</span>
                  {ticked && <PartSwatch colour={colour} />}
                  <span className="writer-read__picker-count">{part.lineCount}</span>
                </label>
              </li>
            );
          })}
        </ul>
      )}
    </div>
  );
}
