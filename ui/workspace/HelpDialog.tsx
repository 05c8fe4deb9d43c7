import { ModalDialog } from "../dialogs/ModalDialog";

export type HelpTopic = "fountain" | "saving";

export interface HelpDialogProps {
  topic: HelpTopic | null | undefined;
  onClose: () => void;
}

/** The Fountain format's own syntax page; links leave the app through the system browser. */
export const FOUNTAIN_SYNTAX_URL = "https://fountain.io/syntax/";

interface HelpCard {
  title: string;
  lines: string[];
  description: string;
  wide?: boolean;
}

export const FOUNTAIN_CARDS: HelpCard[] = [
  {
    title: "Scene headings",
    lines: ["INT. COFFEE SHOP - DAY"],
    description: "Start with INT., EXT., INT./EXT., or I/E followed by location and time.",
  },
  {
    title: "Action",
    lines: ["The rain pours down as Sarah runs across the street."],
    description: "Regular paragraph text describes action and scene details.",
  },
  {
    title: "Character names",
    lines: ["JOHN"],
    description: "All caps on its own line before dialogue. Can add (V.O.) or (O.S.) extensions.",
  },
  {
    title: "Dialogue",
    lines: ["SARAH", "I can't believe you did that."],
    description: "Regular text on the line after a character name.",
  },
  {
    title: "Parentheticals",
    lines: ["JOHN", "(nervously)", "I didn't mean to."],
    description: "Actor direction in parentheses between character and dialogue.",
  },
  {
    title: "Transitions",
    lines: ["CUT TO:"],
    description: "All caps ending with a colon — CUT TO:, DISSOLVE TO:, or FADE OUT.",
  },
  {
    title: "Centered text",
    lines: ["> THE END <"],
    description: "Wrap a line with > and < to center it on the page.",
  },
  {
    title: "Notes & comments",
    lines: ["[[A note that won't print]]", "/* boneyard */"],
    description: "Notes in [[ ]] and text in /* */ stay out of the final script.",
  },
  {
    title: "Sections & synopses",
    lines: ["# Act One", "= The hero discovers the truth."],
    description: "# lines organize your outline, = lines hold synopses. Neither prints.",
    wide: true,
  },
  {
    title: "Screenplay typing",
    lines: ["Tab  action → character → heading → transition", "Enter  next element", "INT. K…  KITCHEN - NIGHT"],
    description:
      "Tab changes the line's element and Shift+Tab goes back. Tab on an empty line starts a character name. Where the words alone would read as something else, Tab adds Fountain's mark: @ character, . heading, > transition, ! action. As you type, the script's own names, places and times are suggested, and Enter takes one. Switch it all off in View. Screenplay layout, also in View, sets each element where the page prints it and numbers the scenes; off, the script is plain Fountain.",
    wide: true,
  },
];

const gridCss = `
.writer-help-grid { display: grid; grid-template-columns: minmax(0, 1fr); gap: 0.75rem; }
@media (min-width: 640px) { .writer-help-grid { grid-template-columns: minmax(0, 1fr) minmax(0, 1fr); } .writer-help-card--wide { grid-column: 1 / -1; } }
.writer-help-card { min-width: 0; border: 1px solid var(--qf-border, #3f3f46); border-radius: 0.5rem; padding: 0.75rem; }
.writer-help-card h3 { display: flex; align-items: center; gap: 0.5rem; margin: 0 0 0.5rem; font-size: 0.95rem; }
.writer-help-dot { width: 0.4rem; height: 0.4rem; border-radius: 999px; background: var(--qf-accent, #60a5fa); }
.writer-help-example { font-family: "Courier Prime", "Courier New", monospace; background: var(--qf-canvas, #111113); border-radius: 0.375rem; padding: 0.5rem; margin-bottom: 0.5rem; }
.writer-help-example div { white-space: pre-wrap; overflow-wrap: anywhere; }
.writer-help-card p { margin: 0; font-size: 0.85rem; opacity: 0.8; }
`;

function ExternalLinkIcon() {
  return (
    <svg aria-hidden="true" width="12" height="12" viewBox="0 0 24 24" fill="none" stroke="currentColor" strokeWidth="2">
      <path d="M14 3h7v7M10 14 21 3M21 14v7H3V3h7" />
    </svg>
  );
}

function FountainReference() {
  return (
    <div className="writer-help-grid">
      <style>{gridCss}</style>
      {FOUNTAIN_CARDS.map((card) => (
        <section key={card.title} className={`writer-help-card${card.wide ? " writer-help-card--wide" : ""}`}>
          <h3>
            <span className="writer-help-dot" aria-hidden="true" />
            {card.title}
          </h3>
          <div className="writer-help-example">
            {card.lines.map((line) => (
              <div key={line}>{line}</div>
            ))}
          </div>
          <p>{card.description}</p>
        </section>
      ))}
    </div>
  );
}

/** Help › "Fountain syntax reference…" and the saving guide a host environment may supply. */
export function HelpDialog({ topic, onClose }: HelpDialogProps) {
  if (topic === "saving") {
    // Its body would be the host environment's SavingGuide component; the desktop page supplies
    // none and no menu entry opens this topic, so the dialog shows its title only.
    return (
      <ModalDialog
        open
        titleId="writer-help-title"
        title="Drafts, Versions, and Publishing"
        subtitle="Drafts, saved versions, and published versions — what each one means."
        onClose={onClose}
      />
    );
  }
  return (
    <ModalDialog
      open={topic === "fountain"}
      titleId="writer-help-title"
      title="Fountain Format Quick Reference"
      subtitle="Everything is plain text — the editor recognizes these patterns as you type."
      onClose={onClose}
      footer={
        <>
          <span style={{ flex: 1, fontSize: "0.85rem", opacity: 0.8 }}>Covers the most common elements — plain text always survives.</span>
          <a href={FOUNTAIN_SYNTAX_URL} target="_blank" rel="noreferrer">
            Full Fountain spec <ExternalLinkIcon />
          </a>
        </>
      }
    >
      <FountainReference />
    </ModalDialog>
  );
}
