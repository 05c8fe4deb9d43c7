// Final Draft (.fdx) documents read into Fountain text.
import { emphasisMarkup, type StyledText } from "./emphasis";
import { actionText, cueText, sceneHeadingText, transitionText } from "./fountainWriting";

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

const childElements = (parent: Element, name?: string) =>
  Array.from(parent.children).filter((child) => name === undefined || child.tagName === name);

/** Walks the paragraphs of an FDX document in order, dual dialogue unfolded into its speeches. */
export function readFinalDraft(xml: string, callbacks: FdxCallbacks): void {
  const doc = new DOMParser().parseFromString(xml, "application/xml");
  if (doc.getElementsByTagName("parsererror").length > 0 || !doc.documentElement) throw new Error(FDX_PARSE_FAILED);
  const root = doc.documentElement;
  if (root.tagName !== "FinalDraft") throw new Error(FDX_ROOT_NOT_FINAL_DRAFT);
  // Files from other programs may put a title page or settings before the content.
  const content = childElements(root, "Content")[0];
  if (!content) throw new Error(FDX_NO_CONTENT);

  const paragraph = (element: Element, flags: FdxParagraphFlags) => {
    const type = element.getAttribute("Type") ?? "";
    const number = element.getAttribute("Number");
    callbacks.paragraphStart(type, {
      ...flags,
      center: element.getAttribute("Alignment") === "Center",
      newPage: flags.newPage || element.getAttribute("StartsNewPage") === "Yes",
      ...(number !== null && type === "Scene Heading" ? { number } : {}),
    });
    for (const run of childElements(element, "Text")) callbacks.text(run.textContent ?? "", run.getAttribute("Style"));
    callbacks.paragraphEnd();
  };

  for (const element of childElements(content)) {
    const dual = childElements(element, "DualDialogue")[0];
    if (!dual) {
      paragraph(element, {});
      continue;
    }
    let cues = 0;
    childElements(dual, "Paragraph").forEach((inner, index) => {
      if (inner.getAttribute("Type") === "Character") cues += 1;
      paragraph(inner, {
        dualRight: inner.getAttribute("Type") === "Character" && cues >= 2,
        newPage: index === 0 && element.getAttribute("StartsNewPage") === "Yes",
      });
    });
  }
  callbacks.documentEnd();
}

const isConvertedType = (type: string): type is FdxParagraphType => (FDX_PARAGRAPH_TYPES as readonly string[]).includes(type);

function styledRun(text: string, style: string | null): StyledText {
  const styles = (style ?? "").split("+");
  return { text, bold: styles.includes("Bold"), italic: styles.includes("Italic"), underline: styles.includes("Underline") };
}

const PARENTHESISED = /^\([\s\S]*\)$/;

/** A speech's lines: blank lines inside it written as Fountain's two-blank line, none at its ends. */
function speechLines(text: string): string {
  const lines = text.split("\n");
  while (lines.length > 0 && lines[0].trim() === "") lines.shift();
  while (lines.length > 0 && lines[lines.length - 1].trim() === "") lines.pop();
  return lines.map((line) => (line.trim() === "" ? "  " : line)).join("\n");
}

/** The Fountain text of an FDX document; fails with one of the three reader messages. */
export function finalDraftToFountain(xml: string): string {
  let output = "";
  let type: FdxParagraphType | null = null;
  let previous: FdxParagraphType | null = null;
  let runs: StyledText[] = [];
  let flags: FdxParagraphFlags = {};
  // An empty line of a speech is written only when more of the speech follows it.
  let speechGap = false;

  readFinalDraft(xml, {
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
    },
    paragraphEnd() {
      // Runs are escaped and their styles written as emphasis that reads back as the same runs.
      const t = emphasisMarkup(runs);
      const raw = runs.map((run) => run.text).join("").trim();
      runs = [];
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
  });
  return output;
}
