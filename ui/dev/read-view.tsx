// A stand-alone page with the read view over a generated script, for screenshots and the browser benchmark.
// Query: ?theme=<id>&minutes=<n>&parts=BOB,@directions
import { StrictMode, useMemo, useState } from "react";
import { createRoot } from "react-dom/client";
import { buildScreenplayPdf } from "../layout/buildScreenplayPdf";
import { HighlightPartsBar } from "../layout/HighlightPartsBar";
import { layoutScreenplay } from "../layout/layoutScreenplay";
import { buildScriptStructure, parseScreenplay } from "../layout/model";
import { listReadingParts } from "../layout/readingParts";
import { ReadView } from "../layout/ReadView";
import { loadScreenplayFonts } from "../layout/screenplayFonts";
import { generateScript } from "../layout/testing/generateScript";
import { isEditorThemeId, type EditorThemeId } from "../themes/themeIds";
import "../themes/themeTokens.css";
import "../themes/themeVariables.css";

const params = new URLSearchParams(location.search);
const requested = params.get("theme");
const theme: EditorThemeId = isEditorThemeId(requested) ? requested : "dark";
const minutes = Number(params.get("minutes") ?? "6");
const initialParts = (params.get("parts") ?? "").split(",").filter(Boolean);

function Page() {
  const text = useMemo(() => generateScript(minutes).text, []);
  const tokens = useMemo(() => parseScreenplay(text).tokens, [text]);
  const parts = useMemo(() => listReadingParts(buildScriptStructure(tokens).blocks), [tokens]);
  const [selection, setSelection] = useState<string[]>(initialParts);
  const toggle = (id: string) => setSelection((s) => (s.includes(id) ? s.filter((x) => x !== id) : [...s, id]));
  return (
    <>
      <HighlightPartsBar parts={parts} selection={selection} onToggle={toggle} onClear={() => setSelection([])} />
      <div style={{ flex: 1, minHeight: 0 }}>
        <ReadView tokens={tokens} active theme={theme} highlightParts={selection} onRunSelect={({ line }) => console.log("line", line)} />
      </div>
    </>
  );
}

/** Timings for the benchmark, run inside the browser engine. */
const bench = {
  async layout(minutes: number, rounds = 5) {
    const tokens = parseScreenplay(generateScript(minutes).text).tokens;
    const structure = buildScriptStructure(tokens);
    let pages = 0;
    const times: number[] = [];
    for (let i = 0; i < rounds; i++) {
      const t0 = performance.now();
      pages = layoutScreenplay(structure).pageCount;
      times.push(performance.now() - t0);
    }
    return { pages, ms: Math.min(...times) };
  },
  async pdf(minutes: number, rounds = 3) {
    const text = generateScript(minutes).text;
    const fonts = await loadScreenplayFonts();
    const times: number[] = [];
    let pages = 0;
    let bytes = 0;
    for (let i = 0; i < rounds; i++) {
      const t0 = performance.now();
      const result = await buildScreenplayPdf(text, "Bench", fonts, { highlightParts: ["MARY", "@directions"] });
      times.push(performance.now() - t0);
      pages = result.pageCount;
      bytes = result.bytes.length;
    }
    return { pages, bytes, ms: Math.min(...times) };
  },
};
(window as unknown as { __qfReadViewBench: typeof bench }).__qfReadViewBench = bench;

createRoot(document.getElementById("root")!).render(
  <StrictMode>
    <Page />
  </StrictMode>,
);
