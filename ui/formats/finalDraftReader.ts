// Final Draft (.fdx) documents read into Fountain text.
import { actionText, cueText, escapeFountain, sceneHeadingText, transitionText } from "./fountainWriting";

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

function wrapRun(text: string, style: string | null): string {
  const styles = (style ?? "").split("+");
  let out = escapeFountain(text);
  if (styles.includes("Bold")) out = `**${out}**`;
  if (styles.includes("Italic")) out = `*${out}*`;
  if (styles.includes("Underline")) out = `_${out}_`;
  return out;
}

/** The Fountain text of an FDX document; fails with one of the three reader messages. */
export function finalDraftToFountain(xml: string): string {
  let output = "";
  let type: FdxParagraphType | null = null;
  let previous: FdxParagraphType | null = null;
  let text = "";
  let flags: FdxParagraphFlags = {};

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
      if (type === "Action" && run === "") text += "\n";
      else text += wrapRun(run, style);
    },
    paragraphEnd() {
      const t = text;
      text = "";
      switch (type) {
        case "Scene Heading":
          output += flags.number ? `\n${sceneHeadingText(t)} #${flags.number}#\n\n` : `\n${sceneHeadingText(t)}\n\n`;
          break;
        case "Action":
          // Runs are escaped as they arrive, so only the forcing is added here.
          output += flags.center ? `\n> ${t} <\n` : `\n${actionText(t, t)}\n`;
          break;
        case "Character": {
          // A cue needs a blank line above it; headings and transitions already end with one, a page
          // break marker does not.
          const lead = (previous === "Transition" || previous === "Scene Heading") && !flags.newPage ? "" : "\n";
          output += `${lead}${cueText(t.toUpperCase())}${flags.dualRight ? " ^" : ""}\n`;
          break;
        }
        case "Parenthetical":
        case "Dialogue":
          output += `${t}\n`;
          break;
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
