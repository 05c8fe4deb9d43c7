// The structure of a Fountain text as the format tests compare it: headings, speeches (cue, dual side,
// parentheticals and dialogue lines) and title fields, read by the program's own screenplay parser.
import { buildScriptStructure, parseScreenplay, type DialogueUnit } from "../../screenplay";

export interface Speech {
  cue: string;
  /** "left" or "right" for the two speeches of a side-by-side pair. */
  dual?: "left" | "right";
  /** "(quietly)", or "said: words" with white space collapsed. */
  parts: string[];
}

export interface ImportedStructure {
  headings: string[];
  speeches: Speech[];
  actions: string[];
  centred: string[];
  pageBreaks: number;
  title: Record<string, string>;
}

const collapse = (text: string) => text.replace(/\s+/g, " ").trim();

function speechOf(unit: DialogueUnit, dual?: "left" | "right"): Speech {
  const cue = unit.extension ? `${unit.characterName} ${unit.extension}` : unit.characterName;
  const parts = unit.parts.map((p) => (p.type === "parenthetical" ? collapse(p.text ?? "") : `said: ${collapse(p.text ?? "")}`));
  return dual ? { cue, dual, parts } : { cue, parts };
}

export function importedStructure(fountain: string): ImportedStructure {
  const structure = buildScriptStructure(parseScreenplay(fountain).tokens);
  const out: ImportedStructure = { headings: [], speeches: [], actions: [], centred: [], pageBreaks: 0, title: {} };
  for (const block of structure.blocks) {
    if (block.kind === "dialogue") out.speeches.push(speechOf(block.unit));
    else if (block.kind === "dual_dialogue") {
      block.columns[0].forEach((u) => out.speeches.push(speechOf(u, "left")));
      block.columns[1].forEach((u) => out.speeches.push(speechOf(u, "right")));
    } else if (block.kind === "element") {
      const { type, text } = block.token;
      if (type === "scene_heading" || type === "scene") out.headings.push(collapse(text ?? ""));
      else if (type === "action") out.actions.push(text ?? "");
      else if (type === "centered") out.centred.push(text ?? "");
      else if (type === "page_break") out.pageBreaks += 1;
    }
  }
  const page = structure.titlePage;
  if (page) {
    const fields: [string, string | null][] = [
      ["title", page.title], ["credit", page.credit], ["author", page.authors.join(" / ") || null],
      ["draftDate", page.draftDate], ["contact", page.contact],
    ];
    for (const [key, value] of fields) if (value) out.title[key] = value;
  }
  return out;
}
