// A stand-alone page with the writing-sprint panel at the right end of a toolbar, over an editor theme, for
// the browser tests, screenshots and the benchmark.
// Query: ?theme=<id>&style=classic|fuse|popcorn|talent
import { useState } from "react";
import { createRoot } from "react-dom/client";
import { SprintTimer } from "../workspace/sprints/SprintTimer";
import { ConfettiFinale } from "../workspace/sprints/ConfettiFinale";
import { POPCORN_PRESET } from "../workspace/sprints/confetti";
import { SPRINT_STYLE_KEY } from "../workspace/sprints/appearances";
import { isEditorThemeId, type EditorThemeId } from "../themes/themeIds";
import "../themes/themeTokens.css";
import "../themes/themeVariables.css";

const params = new URLSearchParams(location.search);
const requested = params.get("theme");
const theme: EditorThemeId = isEditorThemeId(requested) ? requested : "dark";
const style = params.get("style");
if (style) localStorage.setItem(SPRINT_STYLE_KEY, style);

type Confetti = { preset: "standard" | "popcorn"; done: () => void } | null;
const controls = { close: () => {}, confetti: (_preset: "standard" | "popcorn", _done: () => void) => {} };
(window as unknown as { __qfSprints: typeof controls }).__qfSprints = controls;

function Page() {
  const [open, setOpen] = useState(true);
  const [confetti, setConfetti] = useState<Confetti>(null);
  controls.close = () => setOpen(false);
  controls.confetti = (preset, done) => setConfetti({ preset, done });
  return (
    <div className="writer-fountain-theme" data-theme={theme} style={{ height: "100%", background: "var(--qf-canvas)", color: "var(--fountain-text)" }}>
      <div
        data-testid="dev-toolbar"
        style={{ display: "flex", alignItems: "center", gap: "0.75rem", padding: "0.5rem 1rem", borderBottom: "1px solid var(--qf-hairline)", background: "var(--writer-editor-panel-bg)" }}
      >
        <strong>Untitled</strong>
        <span style={{ opacity: 0.7 }}>Scenes</span>
        <span style={{ opacity: 0.7 }}>Notes</span>
        <span style={{ flex: 1 }} />
        {open && <SprintTimer />}
      </div>
      <p style={{ margin: 0, padding: "1rem", height: "100%", background: "var(--writer-editor-bg)", fontFamily: "Courier Prime, monospace" }}>
        INT. WRITERS' ROOM - NIGHT
      </p>
      {confetti && (
        <ConfettiFinale
          origin={{ x: window.innerWidth * 0.8, y: 40 }}
          preset={confetti.preset === "popcorn" ? POPCORN_PRESET : undefined}
          onDone={() => {
            setConfetti(null);
            confetti.done();
          }}
        />
      )}
    </div>
  );
}

createRoot(document.getElementById("root")!).render(<Page />);
