/**
 * Development page: the screenplay editor alone, in stand-alone mode (no desktop shell), wired to the
 * parse state the way the page root wires it, for browser tests and benchmarks.
 * Query options: readonly, typing=off, layout=off, fit, proofreading (starts with spell checking on).
 */
import { StrictMode, useEffect, useRef, useState } from "react";
import { createRoot } from "react-dom/client";
import { ScreenplayEditor, type ScreenplayEditorHandle } from "../editor/ScreenplayEditor";
import { DISABLED_STATUS, proofreadingStatusText, type ProofreadingStatus } from "../editor/proofreading/proofreadingStatus";
import { analyseScreenplay } from "../editor/screenplayAnalysis";
import { useScreenplayParse } from "../editor/useScreenplayParse";

interface DevProbe {
  /** How many parses have finished since the page started. */
  parses: number;
  pageCount: number;
  text: () => string;
  /** Runs the analysis a parse runs, on the current text, and answers its duration in ms. */
  timeAnalysis: () => number;
  /** Switches spell checking; the statuses the editor reported, with the time they came. */
  setProofreading: (on: boolean) => void;
  proofreadingStatuses: Array<ProofreadingStatus & { at: number }>;
}

declare global {
  interface Window {
    __qfEditor?: ScreenplayEditorHandle | null;
    __qfDev?: DevProbe;
  }
}

const params = new URLSearchParams(window.location.search);
// Filled from the editor's first status on, before the probe exists.
const proofreadingStatuses: DevProbe["proofreadingStatuses"] = [];

function EditorPage() {
  const [text, setText] = useState("");
  const [cursor, setCursor] = useState(0);
  const [proofreading, setProofreading] = useState(params.has("proofreading"));
  const [spelling, setSpelling] = useState<ProofreadingStatus>(DISABLED_STATUS);
  const textRef = useRef(text);
  textRef.current = text;
  const parse = useScreenplayParse({ documentValue: text, cursorPosition: cursor });

  useEffect(() => {
    const probe = (window.__qfDev ??= {
      parses: -1,
      pageCount: 0,
      text: () => textRef.current,
      timeAnalysis: () => {
        const start = performance.now();
        analyseScreenplay(textRef.current);
        return performance.now() - start;
      },
      setProofreading,
      proofreadingStatuses,
    });
    probe.parses++;
    probe.pageCount = parse.writerStats.pageCount;
  }, [parse.previewTokens, parse.writerStats.pageCount]);

  const stats = parse.writerStats;
  return (
    <div style={{ height: "100%", display: "flex", flexDirection: "column" }}>
      <div style={{ flex: 1, minHeight: 0 }}>
        <ScreenplayEditor
          ref={(h) => {
            window.__qfEditor = h;
          }}
          value={text}
          onChange={(next, at) => {
            setText(next);
            setCursor(at);
          }}
          readOnly={params.has("readonly")}
          screenplayTypingEnabled={params.get("typing") !== "off"}
          screenplayLayoutEnabled={params.get("layout") !== "off"}
          fitWidth={params.has("fit")}
          proofreadingEnabled={proofreading}
          onProofreadingStatusChange={(status) => {
            proofreadingStatuses.push({ ...status, at: performance.now() });
            setSpelling(status);
          }}
        />
      </div>
      <div data-testid="dev-status" style={{ color: "#94a3b8", font: "12px system-ui", padding: "4px 12px" }}>
        {parse.currentElementType} · Scene {stats.currentScene}/{stats.totalScenes} · Line {stats.currentLine}/
        {stats.totalLines} · Page {stats.currentPage}/{Math.max(stats.pageCount, 1)} · {stats.wordCount} words
        {parse.isParsing ? " · parsing…" : ""}
        <span data-testid="spelling-status">{proofreading ? ` · ${proofreadingStatusText(spelling)}` : ""}</span>
      </div>
    </div>
  );
}

// Strict mode, as on the product page: effects run twice on mount.
createRoot(document.getElementById("root")!).render(
  <StrictMode>
    <EditorPage />
  </StrictMode>,
);
