import type { ChangeEvent, RefObject } from "react";
import { IMPORT_ACCEPT } from "../formats/importScriptFile";
import { WriterEnvironmentProvider, type WriterEnvironment } from "../preferences/environment";
import { WriterWorkspace, type WriterWorkspaceProps } from "./WriterWorkspace";

export interface WorkspaceFrameProps {
  writerPaneProps: WriterWorkspaceProps;
  importInputRef: RefObject<HTMLInputElement>;
  onImportInputChange: (event: ChangeEvent<HTMLInputElement>) => void;
}

// The desktop fills in nothing: every component takes the local preference store.
const DESKTOP_ENVIRONMENT: WriterEnvironment = {};

/** The workspace with the hidden file input that the Import entries open. */
export function WorkspaceFrame({ writerPaneProps, importInputRef, onImportInputChange }: WorkspaceFrameProps) {
  return (
    <div className="writer-frame">
      <input
        ref={importInputRef}
        type="file"
        accept={IMPORT_ACCEPT}
        className="hidden"
        hidden
        data-testid="import-input"
        onChange={onImportInputChange}
      />
      <WriterEnvironmentProvider value={DESKTOP_ENVIRONMENT}>
        <WriterWorkspace {...writerPaneProps} />
      </WriterEnvironmentProvider>
    </div>
  );
}
