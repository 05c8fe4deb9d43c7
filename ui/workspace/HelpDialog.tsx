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

/**
 * What the editor reads each kind of line as, and so what prints: every claim here is the editor's own
 * reading (`ui/screenplay/classifier.ts`), which the page, the PDF and the exports follow.
 */
export const FOUNTAIN_CARDS: HelpCard[] = [
  {
    title: "Title page",
    lines: ["Title: The Long Night", "Author: Sam Writer", "Draft date: 1 May 2026"],
    description:
      "Keys at the very top of the script (Title, Credit, Author, Source, Draft date, Contact, Notes, Copyright) make the title page, up to the first empty line; further lines of a value go under its key.",
  },
  {
    title: "Scene headings",
    lines: ["INT. COFFEE SHOP - DAY"],
    description:
      "A line starting with INT., EXT., INT./EXT., EXT./INT., I/E, E/I or EST., then the place and time. A full stop in front makes any line after an empty line a heading: .MONTAGE.",
  },
  {
    title: "Action",
    lines: ["The rain pours down as Sarah runs across the street."],
    description: "Any other paragraph is action. Start a line outside a speech with ! to make it action (!BANG!); a line ending in TO: stays a transition.",
  },
  {
    title: "Character names",
    lines: ["JOHN (V.O.)", "Can you hear me?"],
    description:
      "A line in capitals with the speech right under it; an extension such as (V.O.) or (O.S.) may follow. A line in capitals with nothing under it is action. @ in front makes a line after an empty line a name: @McCLANE.",
  },
  {
    title: "Dialogue",
    lines: ["SARAH", "I can't believe you did that."],
    description: "The lines under a character name, up to an empty line. A line of exactly two spaces keeps the speech going over an empty line.",
  },
  {
    title: "Parentheticals",
    lines: ["JOHN", "(nervously)", "I didn't mean to."],
    description: "A line in parentheses inside a speech: direction for the actor.",
  },
  {
    title: "Dual dialogue",
    lines: ["BOB", "Stop!", "", "ALICE ^", "No, you stop!"],
    description: "A ^ after a character name prints that speech beside the one right before it, in two columns.",
  },
  {
    title: "Lyrics",
    lines: ["~Row, row, row your boat"],
    description: "A line starting with ~ is sung: it prints in italics in the speech column, under a name or on its own.",
  },
  {
    title: "Transitions",
    lines: ["CUT TO:"],
    description:
      "A line in capitals ending in TO: (CUT TO:, DISSOLVE TO:), or FADE IN, FADE OUT, FADE OUT., FADE TO BLACK., CUT TO BLACK., END ON: and MONTAGE:. Any other capitals ending in a colon, such as SMASH CUT:, are action: put > in front to make a line a transition (>SMASH CUT:). Transitions print in capitals at the right.",
  },
  {
    title: "Centered text",
    lines: ["> THE END <"],
    description: "Wrap a line with > and < to center it on the page.",
  },
  {
    title: "Page breaks",
    lines: ["==="],
    description: "Three equals signs alone on a line start a new page.",
  },
  {
    title: "Emphasis",
    lines: ["*italic*  **bold**  ***both***  _underline_"],
    description:
      "Pairs of marks within one paragraph; the marks never print, and a Final Draft export keeps the styles. A mark without its partner, a star between blanks (2 * 3), and an underscore inside a word (john_doe) print as typed; a backslash before a mark prints the mark (\\*).",
    wide: true,
  },
  {
    title: "Notes & comments",
    lines: ["[[A note that won't print]]", "/* cut out */"],
    description:
      "Notes in [[ ]], and lines starting with note: or //, never print. A line starting with /* is cut out, up to the */ that ends it; /* later in a line is text.",
  },
  {
    title: "Sections & synopses",
    lines: ["# Act One", "= The hero discovers the truth."],
    description: "# lines organize your outline, = lines hold synopses. Neither prints.",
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
            {card.lines.map((line, i) => (
              // An empty line of an example keeps its height.
              <div key={i}>{line === "" ? "\u00a0" : line}</div>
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
