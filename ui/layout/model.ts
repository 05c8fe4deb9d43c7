/**
 * The parts of the text model the layout reads. Kept in one place so the layout has a single seam
 * towards ui/screenplay.
 */
export interface ScriptToken {
  type: string;
  text?: string;
  is_title?: boolean;
  scene_number?: string;
  dual?: string;
  depth?: number;
  scene_no?: number;
  line_no?: number;
  source_line?: number;
  transition?: string;
  shot?: string;
}

export interface DialogueUnit {
  character: ScriptToken | null;
  characterName: string;
  extension: string | null;
  parts: ScriptToken[];
  tokens: ScriptToken[];
}

export type ScriptBlock =
  | { kind: "title_field"; field: string; token: ScriptToken }
  | { kind: "dialogue"; unit: DialogueUnit }
  | { kind: "dual_dialogue"; columns: [DialogueUnit[], DialogueUnit[]] }
  | { kind: "element"; token: ScriptToken };

export interface TitlePageFields {
  title: string | null;
  credit: string | null;
  authors: string[];
  source: string | null;
  draftDate: string | null;
  contact: string | null;
  copyright: string | null;
  revision: string | null;
  notes: string | null;
  rest: Record<string, string>;
}

export interface ScriptStructure {
  titlePage: TitlePageFields | null;
  blocks: ScriptBlock[];
}

export { buildScriptStructure, canonicalCueName, classifyCue, countCharacterCues, parseScreenplay } from "./modelStandIns";
