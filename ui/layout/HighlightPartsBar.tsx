import { useRef, useState } from "react";
import { ModalDialog } from "../dialogs/ModalDialog";
import { selectionColourIndex } from "./highlightColours";
import { PartPicker, PartSwatch } from "./PartPicker";
import { partLabel, type ReadingPart } from "./readingParts";

export interface HighlightPartsBarProps {
  parts: ReadingPart[];
  selection: readonly string[];
  onToggle: (id: string) => void;
  onClear: () => void;
  onDownload?: () => void;
}

/** The read view's bar: choose parts to highlight, see them as chips, clear them, download the PDF. */
export function HighlightPartsBar({ parts, selection, onToggle, onClear, onDownload }: HighlightPartsBarProps) {
  const [open, setOpen] = useState(false);
  const opener = useRef<HTMLButtonElement>(null);
  const refocus = () => opener.current?.focus();
  return (
    <div className="writer-pane__read-bar" data-testid="read-highlight-bar">
      <span>Highlight parts</span>
      <button ref={opener} type="button" className="btn-secondary" onClick={() => setOpen(true)}>
        {selection.length === 0 ? "Choose parts" : "Change"}
      </button>
      {selection.length > 0 && (
        <>
          <ul aria-label="Highlighted parts">
            {selection.map((id) => {
              const name = `Stop highlighting ${partLabel(id)}`;
              return (
                <li key={id}>
                  <button
                    type="button"
                    className="chip"
                    aria-label={name}
                    title={name}
                    onClick={() => {
                      onToggle(id);
                      refocus();
                    }}
                  >
                    <PartSwatch colour={selectionColourIndex(selection, id)} />
                    <span>{partLabel(id)}</span>
                    <span aria-hidden="true">×</span>
                  </button>
                </li>
              );
            })}
          </ul>
          <button
            type="button"
            className="btn-secondary"
            onClick={() => {
              onClear();
              refocus();
            }}
          >
            Clear
          </button>
          {onDownload && (
            <button type="button" className="btn-primary" onClick={onDownload}>
              Download PDF
            </button>
          )}
        </>
      )}
      <ModalDialog
        open={open}
        title="Highlight parts"
        subtitle="Tick the parts you're reading. Each gets its own highlight colour."
        closeLabel="Close"
        titleId="writer-read-parts-title"
        onClose={() => {
          setOpen(false);
          refocus();
        }}
      >
        <PartPicker parts={parts} selection={selection} onToggle={onToggle} autoFocus />
      </ModalDialog>
    </div>
  );
}
