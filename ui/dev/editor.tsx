/**
 * Development page: the screenplay editor alone, in stand-alone mode (no desktop shell), for browser
 * tests and benchmarks. Query options: readonly, typing=off, layout=off, fit.
 */
import { useRef, useState } from "react";
import { createRoot } from "react-dom/client";
import { ScreenplayEditor, type ScreenplayEditorHandle } from "../editor/ScreenplayEditor";

declare global {
  interface Window {
    __qfEditor?: ScreenplayEditorHandle | null;
  }
}

const params = new URLSearchParams(window.location.search);

function EditorPage() {
  const [text, setText] = useState("");
  const handle = useRef<ScreenplayEditorHandle | null>(null);
  return (
    <div style={{ height: "100%" }}>
      <ScreenplayEditor
        ref={(h) => {
          handle.current = h;
          window.__qfEditor = h;
        }}
        value={text}
        onChange={(next) => setText(next)}
        readOnly={params.has("readonly")}
        screenplayTypingEnabled={params.get("typing") !== "off"}
        screenplayLayoutEnabled={params.get("layout") !== "off"}
        fitWidth={params.has("fit")}
      />
    </div>
  );
}

createRoot(document.getElementById("root")!).render(<EditorPage />);
