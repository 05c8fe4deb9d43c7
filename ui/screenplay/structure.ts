// Groups the tokens into title page, dialogue units, dual-dialogue pairs and other elements.

import { splitDualMarker } from "./classifier";
import type { DialogueUnit, ScriptBlock, ScriptStructure, ScriptToken, TitlePageFields } from "./types";

const TITLE_KEYS = new Set([
  "title",
  "credit",
  "author",
  "authors",
  "written_by",
  "source",
  "notes",
  "draft_date",
  "draftdate",
  "date",
  "contact",
  "contact_info",
  "copyright",
  "revision",
  "revisions",
  "format",
]);
const SPOKEN_TYPES = new Set(["parenthetical", "dialogue", "lyrics"]);
const DUAL_STOP_TYPES = new Set(["action", "scene_heading", "dual_dialogue_begin"]);

/** Splits a cue into its name and its extension: ‘JOHN (V.O.) (CONT'D)’ gives "JOHN" and the rest. */
export function splitCueExtension(cueText: string): { name: string; extension: string | null } {
  const cue = splitDualMarker(cueText.trim()).text;
  const match = /^([^(]*?)\s*(\(.+\))\s*$/.exec(cue);
  if (match && match[1].trim() !== "") return { name: match[1].trim(), extension: match[2] };
  return { name: cue, extension: null };
}

function newUnit(character: ScriptToken | null): DialogueUnit {
  if (!character) return { character: null, characterName: "", extension: null, parts: [], tokens: [] };
  const { name, extension } = splitCueExtension(character.text ?? "");
  return { character, characterName: name, extension, parts: [], tokens: [character] };
}

export function groupDialogueUnits(tokens: readonly ScriptToken[]): DialogueUnit[] {
  const units: DialogueUnit[] = [];
  let current: DialogueUnit | null = null;
  for (const token of tokens) {
    if (token.type === "dialogue_begin" || token.type === "dialogue_end") continue;
    if (token.type === "character") {
      current = newUnit(token);
      units.push(current);
      continue;
    }
    if (!current) {
      current = newUnit(null);
      units.push(current);
    }
    current.tokens.push(token);
    if (SPOKEN_TYPES.has(token.type)) current.parts.push(token);
  }
  return units;
}

function emptyTitlePage(): TitlePageFields {
  return {
    title: null,
    credit: null,
    authors: [],
    source: null,
    draftDate: null,
    contact: null,
    copyright: null,
    revision: null,
    notes: null,
    rest: {},
  };
}

type SingleField = "title" | "credit" | "source" | "draftDate" | "contact" | "copyright" | "revision" | "notes";
const FIELD_OF: Record<string, SingleField> = {
  title: "title",
  credit: "credit",
  source: "source",
  draft_date: "draftDate",
  // "Draftdate:" and "Revisions:" open a title page in the editor as well, so their values print too.
  draftdate: "draftDate",
  date: "draftDate",
  contact: "contact",
  contact_info: "contact",
  copyright: "copyright",
  revision: "revision",
  revisions: "revision",
  notes: "notes",
};

const joined = (previous: string | null | undefined, value: string) =>
  previous == null ? value : `${previous}\n${value}`;

function titlePageOf(fields: ReadonlyArray<[string, string]>): TitlePageFields | null {
  if (fields.length === 0) return null;
  const page = emptyTitlePage();
  for (const [type, value] of fields) {
    if (type === "author" || type === "authors" || type === "written_by") {
      for (const line of value.split("\n")) if (line.trim() !== "") page.authors.push(line.trim());
    } else if (type in FIELD_OF) {
      const field = FIELD_OF[type];
      page[field] = joined(page[field], value);
    } else {
      page.rest[type] = joined(page.rest[type], value);
    }
  }
  return page;
}

export function buildScriptStructure(tokens: readonly ScriptToken[]): ScriptStructure {
  const blocks: ScriptBlock[] = [];
  const fields: Array<[string, string]> = [];
  let leadingTitle = true;
  const emit = (block: ScriptBlock) => {
    blocks.push(block);
    if (block.kind !== "title_field") leadingTitle = false;
  };
  const emitUnits = (units: DialogueUnit[]) => units.forEach((unit) => emit({ kind: "dialogue", unit }));

  let i = 0;
  while (i < tokens.length) {
    const token = tokens[i];
    if (token.is_title === true || (leadingTitle && TITLE_KEYS.has(token.type))) {
      emit({ kind: "title_field", field: token.type, token });
      fields.push([token.type, token.text ?? ""]);
      i++;
    } else if (token.type === "dual_dialogue_begin") {
      const collected: ScriptToken[] = [];
      i++;
      while (i < tokens.length) {
        const next = tokens[i];
        if (next.type === "dual_dialogue_end") {
          i++;
          break;
        }
        if (DUAL_STOP_TYPES.has(next.type)) break;
        collected.push(next);
        i++;
      }
      if (collected.length === 0) continue;
      let cues = 0;
      let split = collected.length;
      for (let k = 0; k < collected.length; k++) {
        if (collected[k].type === "character" && ++cues === 2) {
          split = k;
          break;
        }
      }
      const left = groupDialogueUnits(collected.slice(0, split));
      const right = groupDialogueUnits(collected.slice(split));
      if (left.length > 0 && right.length > 0) emit({ kind: "dual_dialogue", columns: [left, right] });
      else emitUnits([...left, ...right]);
    } else if (token.type === "dialogue_begin") {
      const collected: ScriptToken[] = [];
      i++;
      while (i < tokens.length && tokens[i].type !== "dialogue_end") collected.push(tokens[i++]);
      if (i < tokens.length) i++;
      emitUnits(groupDialogueUnits(collected));
    } else if (token.type === "character") {
      const collected: ScriptToken[] = [token];
      i++;
      while (i < tokens.length && SPOKEN_TYPES.has(tokens[i].type)) collected.push(tokens[i++]);
      emitUnits(groupDialogueUnits(collected));
    } else if (token.type === "dual_dialogue_end" || token.type === "dialogue_end") {
      i++;
    } else {
      emit({ kind: "element", token });
      i++;
    }
  }
  return { titlePage: titlePageOf(fields), blocks };
}
