// What the page root shows of import and export until the workspace menus call the same functions:
// the hidden file input, the import and export notice, and a temporary row of buttons.
import { memo, useCallback, useRef, type ChangeEvent, type ReactNode, type RefObject } from "react";
import type { Notice } from "../workspace/notices";
import { NoticeBanner } from "../workspace/NoticeBanner";
import { IMPORT_ACCEPT } from "./importScriptFile";
import { useImportExport, type ImportExportOptions, type ImportExportState } from "./useImportExport";
import { useImportPicker } from "./useImportPicker";

interface EntryProps {
  inputRef: RefObject<HTMLInputElement>;
  notice: Notice | null;
  onDismiss(): void;
  onInputChange(event: ChangeEvent<HTMLInputElement>): void;
  onImport(): void;
  onExportPdf(): void;
  onExportFdx(): void;
  onExportFountain(): void;
}

const buttonStyle = { background: "none", border: "1px solid currentColor", borderRadius: 4, color: "inherit", cursor: "pointer", padding: "0.1rem 0.6rem" };

const Entry = memo(function Entry(props: EntryProps) {
  return (
    <>
      <input ref={props.inputRef} type="file" accept={IMPORT_ACCEPT} hidden data-qf="import-input" onChange={props.onInputChange} />
      <div className="qf-import-export-entry" style={{ display: "flex", gap: "0.5rem", padding: "0.25rem 1rem", fontSize: "0.8125rem" }}>
        <button type="button" style={buttonStyle} onClick={props.onImport}>Import…</button>
        <button type="button" style={buttonStyle} onClick={props.onExportPdf}>Export PDF</button>
        <button type="button" style={buttonStyle} onClick={props.onExportFdx}>Export Final Draft</button>
        <button type="button" style={buttonStyle} onClick={props.onExportFountain}>Export Fountain</button>
      </div>
      <NoticeBanner notice={props.notice} onDismiss={props.onDismiss} />
    </>
  );
});

export interface ImportExportEntry {
  /** The hook's state, for the menus that will call the same functions. */
  importExport: ImportExportState;
  /** Opens the import chooser with the given accept list (every importable type by default). */
  pickImport(accept?: string): void;
  element: ReactNode;
}

export function useImportExportEntry(options: ImportExportOptions): ImportExportEntry {
  const inputRef = useRef<HTMLInputElement>(null);
  const importExport = useImportExport(options);
  const pickImport = useImportPicker(inputRef);
  const { exportPdf, exportFdx, exportFountain } = importExport;
  // Buttons pass their click event; the functions take options of their own.
  const onImport = useCallback(() => pickImport(), [pickImport]);
  const onExportPdf = useCallback(() => void exportPdf(), [exportPdf]);
  const onExportFdx = useCallback(() => void exportFdx(), [exportFdx]);
  const onExportFountain = useCallback(() => void exportFountain(), [exportFountain]);
  const element = (
    <Entry
      inputRef={inputRef}
      notice={importExport.notice}
      onDismiss={importExport.dismissNotice}
      onInputChange={importExport.onImportInputChange}
      onImport={onImport}
      onExportPdf={onExportPdf}
      onExportFdx={onExportFdx}
      onExportFountain={onExportFountain}
    />
  );
  return { importExport, pickImport, element };
}
