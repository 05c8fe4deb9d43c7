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

const HIDDEN = { visibility: "hidden" } as const;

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
  const buttons = showSpelling && offersIssueButtons(proofreadingStatus);
  // Every item has a place of its own that its text does not size: the quoted line, the spelling status
  // and its buttons keep their places while the line, the counts or the status change and when the check
  // is switched, so nothing moves under the pointer (hidden items keep their place, as the toolbar's do).
  return (
    <div className="writer-status-bar" data-testid="writer-status-bar">
      <span className="writer-status-bar__element">
        Writing:{" "}
        <span data-testid="writer-status-element" style={{ color: elementColour(currentElementKind) }}>
          {capitaliseWords(currentElementType)}
        </span>
      </span>
      <span className="writer-status-bar__preview">{currentLinePreview !== "" && `"${currentLinePreview}"`}</span>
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
      {/* At the bar's end, so that the counts before it growing or shrinking never move its buttons. */}
      <span className="writer-status-bar__spelling" aria-hidden={showSpelling ? undefined : true} style={showSpelling ? undefined : HIDDEN}>
        <span aria-hidden="true">│</span>
        {showSpelling ? (
          <span className="writer-status-bar__spelling-text" role="status" aria-live="polite" data-testid="spelling-status" title={spellingStatusText(proofreadingStatus)}>
            {spellingStatusText(proofreadingStatus)}
          </span>
        ) : (
          <span className="writer-status-bar__spelling-text" />
        )}
        <span className="writer-status-bar__spelling-buttons" aria-hidden={buttons ? undefined : true} style={buttons ? undefined : HIDDEN}>
          <button
            type="button"
            className="writer-status-bar__button"
            tabIndex={buttons ? undefined : -1}
            disabled={!buttons}
            onClick={() => editorHandleRef.current?.previousProofreadingIssue()}
          >
            Previous misspelling
          </button>
          <button
            type="button"
            className="writer-status-bar__button"
            title="Next misspelling (F8)"
            tabIndex={buttons ? undefined : -1}
            disabled={!buttons}
            onClick={() => editorHandleRef.current?.nextProofreadingIssue()}
          >
            Next misspelling
          </button>
        </span>
      </span>
    </div>
  );
}
