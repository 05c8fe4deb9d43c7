/**
 * The status bar under the stage. Needs from the workspace: the mode, the parse's `writerStats`,
 * `currentElementType`, `currentElementKind` and `currentLinePreview`, the spell-check switch and status
 * (`useSpellCheckSwitch`), and the editor handle for the misspelling buttons.
 */
import type { RefObject } from "react";
import { offersIssueButtons, type ProofreadingStatus, type ScreenplayEditorHandle } from "../../editor";
import type { LineKind, WriterStats } from "../../screenplay";
import { capitaliseWords, elementColour, groupedNumber, spellingStatusText } from "./statusText";
import type { WorkspaceMode } from "./workspaceMode";
import "./panels.css";

export interface StatusBarProps {
  mode: WorkspaceMode;
  writerStats: WriterStats;
  currentElementType: string;
  currentElementKind: LineKind;
  currentLinePreview: string;
  spellCheckEnabled: boolean;
  proofreadingStatus: ProofreadingStatus;
  editorHandleRef: RefObject<ScreenplayEditorHandle | null>;
}

export function StatusBar({
  mode,
  writerStats: stats,
  currentElementType,
  currentElementKind,
  currentLinePreview,
  spellCheckEnabled,
  proofreadingStatus,
  editorHandleRef,
}: StatusBarProps) {
  const showSpelling = spellCheckEnabled && mode === "write";
  return (
    <div className="writer-status-bar" data-testid="writer-status-bar">
      <span className="writer-status-bar__element">
        Writing:{" "}
        <span data-testid="writer-status-element" style={{ color: elementColour(currentElementKind) }}>
          {capitaliseWords(currentElementType)}
        </span>
      </span>
      {currentLinePreview !== "" && <span className="writer-status-bar__preview">"{currentLinePreview}"</span>}
      <span aria-hidden="true">│</span>
      <span data-testid="writer-status-scene">{`Scene ${stats.currentScene}/${stats.totalScenes}`}</span>
      <span aria-hidden="true">•</span>
      <span data-testid="writer-status-line">{`Line ${stats.currentLine}/${stats.totalLines}`}</span>
      <span aria-hidden="true">•</span>
      <span data-testid="writer-status-page">{`Page ${stats.currentPage}/${Math.max(stats.pageCount, 1)}`}</span>
      <span aria-hidden="true">•</span>
      <span data-testid="writer-status-words">{`${groupedNumber(stats.wordCount)} words`}</span>
      <span aria-hidden="true">•</span>
      <span data-testid="writer-status-chars">{`${groupedNumber(stats.charCount)} chars`}</span>
      {showSpelling && (
        // At the bar's end, so that the counts before it growing or shrinking never move its buttons.
        <span className="writer-status-bar__spelling">
          <span aria-hidden="true">│</span>
          <span role="status" aria-live="polite" data-testid="spelling-status">
            {spellingStatusText(proofreadingStatus)}
          </span>
          {offersIssueButtons(proofreadingStatus) && (
            <>
              <button type="button" className="writer-status-bar__button" onClick={() => editorHandleRef.current?.previousProofreadingIssue()}>
                Previous misspelling
              </button>
              <button
                type="button"
                className="writer-status-bar__button"
                title="Next misspelling (F8)"
                onClick={() => editorHandleRef.current?.nextProofreadingIssue()}
              >
                Next misspelling
              </button>
            </>
          )}
        </span>
      )}
    </div>
  );
}
