// Final Draft (.fdx) documents read into Fountain text.
import { emphasisMarkup, type StyledText } from "./emphasis";
import { actionText, cueText, sceneHeadingText, transitionText, withoutNotesFormed } from "./fountainWriting";
import { readXml, XmlSyntaxError, type XmlAttributes } from "./xmlEvents";

export const FDX_PARSE_FAILED = "Could not parse the final draft document.";
export const FDX_ROOT_NOT_FINAL_DRAFT = "Not FinalDraft document. Root is not FinalDraft.";
export const FDX_NO_CONTENT = "Not FinalDraft document. Content is not a child of FinalDraft.";

export const FDX_PARAGRAPH_TYPES = [
  "Scene Heading", "Action", "Character", "Parenthetical", "Dialogue", "Transition", "Shot", "New Act", "End of Act",
] as const;
export type FdxParagraphType = (typeof FDX_PARAGRAPH_TYPES)[number];

export interface FdxParagraphFlags {
  dualRight?: boolean;
  center?: boolean;
  newPage?: boolean;
  number?: string;
}

export interface FdxCallbacks {
  paragraphStart(type: string, flags: FdxParagraphFlags): void;
  text(text: string, style: string | null): void;
  paragraphEnd(): void;
  documentEnd(): void;
}

/** A paragraph element as read so far: the attributes the reader uses and, until it ends, its text runs. */
interface OpenParagraph {
  type: string | undefined;
  number: string | undefined;
  alignment: string | undefined;
  startsNewPage: string | undefined;
  runs: { text: string; style: string | null }[];
}

const openParagraph = (attributes: XmlAttributes): OpenParagraph => ({
  type: attributes.get("Type"),
  number: attributes.get("Number"),
  alignment: attributes.get("Alignment"),
  startsNewPage: attributes.get("StartsNewPage"),
  runs: [],
});

/**
 * Walks the paragraphs of an FDX document in order, dual dialogue unfolded into its speeches. The
 * document is read in one pass without building it: a callback may throw to stop reading early. A
 * document type or entity declaration is refused before anything is read.
 */
export function readFinalDraft(xml: string, callbacks: FdxCallbacks): void {
  if (/<!(?:DOCTYPE|ENTITY)/i.test(xml)) throw new Error(FDX_PARSE_FAILED);

  const paragraph = (element: OpenParagraph, flags: FdxParagraphFlags) => {
    const type = element.type ?? "";
    const number = element.number;
    callbacks.paragraphStart(type, {
      ...flags,
      center: element.alignment === "Center",
      newPage: flags.newPage || element.startsNewPage === "Yes",
      ...(number !== undefined && type === "Scene Heading" ? { number } : {}),
    });
    for (const run of element.runs) callbacks.text(run.text, run.style);
    callbacks.paragraphEnd();
  };

  // Depths: 1 the root, 2 its children (Content among them), 3 a paragraph, 4 its Text runs or its
  // DualDialogue, 5 the paragraphs of a DualDialogue, 6 their Text runs.
  let depth = 0;
  let rootIsFinalDraft = false;
  let contentSeen = false;
  let inContent = false;
  let outer: OpenParagraph | null = null;
  // Once a paragraph's first DualDialogue opens, its speeches are read instead of its own runs.
  let dual: "none" | "reading" | "done" = "none";
  let dualIndex = 0;
  let cues = 0;
  let inner: OpenParagraph | null = null;
  let innerFlags: FdxParagraphFlags = {};
  let run: { text: string; style: string | null; depth: number } | null = null;

  const startRun = (attributes: XmlAttributes) => {
    run = { text: "", style: attributes.get("Style") ?? null, depth };
  };

  try {
    readXml(xml, {
      start(name, attributes) {
        depth += 1;
        if (depth === 1) rootIsFinalDraft = name === "FinalDraft";
        else if (depth === 2 && rootIsFinalDraft && name === "Content" && !contentSeen) contentSeen = inContent = true;
        else if (!inContent || run !== null) return;
        else if (depth === 3) {
          outer = openParagraph(attributes);
          dual = "none";
        } else if (depth === 4 && outer !== null) {
          if (name === "DualDialogue" && dual === "none") {
            dual = "reading";
            dualIndex = 0;
            cues = 0;
          } else if (name === "Text" && dual === "none") startRun(attributes);
        } else if (depth === 5 && dual === "reading" && name === "Paragraph" && outer !== null) {
          const isCue = attributes.get("Type") === "Character";
          if (isCue) cues += 1;
          const o: OpenParagraph = outer;
          inner = openParagraph(attributes);
          innerFlags = { dualRight: isCue && cues >= 2, newPage: dualIndex === 0 && o.startsNewPage === "Yes" };
          dualIndex += 1;
        } else if (depth === 6 && inner !== null && name === "Text") startRun(attributes);
      },
      wantsText: () => run !== null,
      text(text) {
        if (run !== null) run.text += text;
      },
      end() {
        const r: { text: string; style: string | null; depth: number } | null = run;
        if (r !== null && r.depth === depth) {
          (inner ?? outer)!.runs.push({ text: r.text, style: r.style });
          run = null;
        } else if (inContent && depth === 5 && inner !== null) {
          paragraph(inner, innerFlags);
          inner = null;
        } else if (inContent && depth === 4 && dual === "reading") {
          dual = "done";
        } else if (inContent && depth === 3 && outer !== null) {
          if (dual === "none") paragraph(outer, {});
          outer = null;
        } else if (inContent && depth === 2) {
          inContent = false;
        }
        depth -= 1;
      },
    });
  } catch (error) {
    if (error instanceof XmlSyntaxError) throw new Error(FDX_PARSE_FAILED);
    throw error;
  }
  if (!rootIsFinalDraft) throw new Error(FDX_ROOT_NOT_FINAL_DRAFT);
  if (!contentSeen) throw new Error(FDX_NO_CONTENT);
  callbacks.documentEnd();
}

const isConvertedType = (type: string): type is FdxParagraphType => (FDX_PARAGRAPH_TYPES as readonly string[]).includes(type);

// Tested in place rather than split, so a style of millions of "+" makes no list; one expression per style,
// made once rather than for every run.
const STYLE_TESTS = {
  Bold: /(?:^|\+)Bold(?:\+|$)/,
  Italic: /(?:^|\+)Italic(?:\+|$)/,
  Underline: /(?:^|\+)Underline(?:\+|$)/,
} as const;
const hasStyle = (style: string | null, name: keyof typeof STYLE_TESTS) => style !== null && STYLE_TESTS[name].test(style);

function styledRun(text: string, style: string | null): StyledText {
  return { text, bold: hasStyle(style, "Bold"), italic: hasStyle(style, "Italic"), underline: hasStyle(style, "Underline") };
}

const PARENTHESISED = /^\([\s\S]*\)$/;

/** A speech's lines: blank lines inside it written as Fountain's two-blank line, none at its ends. */
function speechLines(text: string): string {
  const lines = text.split("\n");
  while (lines.length > 0 && lines[0].trim() === "") lines.shift();
  while (lines.length > 0 && lines[lines.length - 1].trim() === "") lines.pop();
  return lines.map((line) => (line.trim() === "" ? "  " : line)).join("\n");
}

const WHITE_SPACE = /\s+/g;

/**
 * What the paragraph's conversion keeps of a run at least, counted before the paragraph ends. Plain
 * action keeps every character, an empty run as a line end. Other paragraphs may drop blanks (a speech
 * its blank lines and the blanks around it, a centred line those at its ends), so only their other
 * characters count: a speech of millions of blanks converts to nothing and must not stop the reading.
 * The text made is measured exactly once the paragraph ends.
 */
function keptLength(run: string, keepsBlanks: boolean): number {
  if (keepsBlanks) return Math.max(run.length, 1);
  return run.replace(WHITE_SPACE, "").length;
}

/** The converted text would pass the length asked for: reading stopped there. */
export class FdxTooLongError extends Error {
  override readonly name = "FdxTooLongError";
  constructor(readonly maxLength: number) {
    super(`The converted text is longer than ${maxLength} characters.`);
  }
}

/** The callbacks, stopping the reading as soon as the text made so far is longer than `maxLength`. */
function stoppingAt(callbacks: FdxCallbacks, madeLength: () => number, maxLength: number): FdxCallbacks {
  const check = () => {
    if (madeLength() > maxLength) throw new FdxTooLongError(maxLength);
  };
  return {
    paragraphStart(type, flags) {
      callbacks.paragraphStart(type, flags);
      check();
    },
    text(run, style) {
      callbacks.text(run, style);
      check();
    },
    paragraphEnd() {
      callbacks.paragraphEnd();
      check();
    },
    documentEnd: () => callbacks.documentEnd(),
  };
}

/**
 * The Fountain text of an FDX document; fails with one of the three reader messages, or with
 * FdxTooLongError as soon as the text made is longer than `maxLength` (UTF-16 code units: a text longer
 * than that is at least as many bytes in UTF-8).
 */
export function finalDraftToFountain(xml: string, { maxLength = Number.POSITIVE_INFINITY } = {}): string {
  let output = "";
  let type: FdxParagraphType | null = null;
  let previous: FdxParagraphType | null = null;
  let runs: StyledText[] = [];
  // What the paragraph's conversion keeps of its runs so far, so that one huge paragraph stops the
  // reading early too.
  let pendingLength = 0;
  let flags: FdxParagraphFlags = {};
  // An empty line of a speech is written only when more of the speech follows it.
  let speechGap = false;

  const converter: FdxCallbacks = {
    paragraphStart(rawType, paragraphFlags) {
      // Paragraph types we do not convert (General, Cast List, …) are kept as action.
      const next: FdxParagraphType = isConvertedType(rawType) ? rawType : "Action";
      previous = type;
      type = next;
      flags = paragraphFlags;
      if (flags.newPage) output += "\n===\n";
    },
    text(run, style) {
      if (type === "Action" && run === "") runs.push(styledRun("\n", null));
      else runs.push(styledRun(run, style));
      pendingLength += keptLength(run, type === "Action" && !flags.center && !flags.newPage);
    },
    paragraphEnd() {
      // Runs are escaped and their styles written as emphasis that reads back as the same runs.
      const t = emphasisMarkup(runs);
      const raw = runs.map((run) => run.text).join("").trim();
      runs = [];
      pendingLength = 0;
      if (type !== "Dialogue" && type !== "Parenthetical") speechGap = false;
      switch (type) {
        case "Scene Heading":
          output += flags.number ? `\n${sceneHeadingText(t)} #${flags.number}#\n\n` : `\n${sceneHeadingText(t)}\n\n`;
          break;
        case "Action":
          if (flags.center) {
            // Fountain centres line by line: every line of a centred paragraph carries its own marks.
            const lines = t.split("\n").filter((line) => line.trim() !== "");
            if (lines.length > 0) output += `\n${lines.map((line) => `> ${line.trim()} <`).join("\n")}\n`;
          } else if (!(flags.newPage && t.trim() === "")) {
            // An empty paragraph that only starts a page is the page break written above.
            output += `\n${actionText(t, t)}\n`;
          }
          break;
        case "Character": {
          // A cue needs a blank line above it; headings and transitions already end with one, a page
          // break marker does not.
          const lead = (previous === "Transition" || previous === "Scene Heading") && !flags.newPage ? "" : "\n";
          output += `${lead}${cueText(t.toUpperCase())}${flags.dualRight ? " ^" : ""}\n`;
          break;
        }
        case "Parenthetical":
        case "Dialogue": {
          let lines = speechLines(t);
          if (lines === "") {
            speechGap = true;
            break;
          }
          // A parenthetical paragraph without its parentheses would read back as dialogue.
          if (type === "Parenthetical" && !PARENTHESISED.test(raw)) lines = `(${lines})`;
          // Fountain needs something between the parentheses.
          if (type === "Parenthetical" && raw === "()") lines = "( )";
          if (speechGap) output += "  \n";
          speechGap = false;
          output += `${lines}\n`;
          break;
        }
        case "Transition":
          output += `\n${transitionText(t)}\n\n`;
          break;
        case "Shot":
          output += `\n${t}\n\n`;
          break;
        case "New Act":
        case "End of Act":
          output += `\n# ${t}\n\n`;
          break;
        default:
          break;
      }
    },
    documentEnd() {},
  };
  readFinalDraft(xml, stoppingAt(converter, () => output.length + pendingLength, maxLength));
  // Keeping a note's brackets apart adds a blank to each of them.
  const script = withoutNotesFormed(output);
  if (script.length > maxLength) throw new FdxTooLongError(maxLength);
  return script;
}
