// Records of a parsed script, shared by every view that reads its structure.

/** One token of the script: the fields the tokenizer sets, plus the numbering and location added here. */
export interface ScriptToken {
  type: string;
  text?: string;
  is_title?: boolean;
  scene_number?: string;
  dual?: string;
  depth?: number;
  /** 1-based scene the token belongs to; absent before the first heading. */
  scene_no?: number;
  /** Line number of the token inside its scene; absent before the first heading. */
  line_no?: number;
  /** 0-based line of the script text on which the token's text begins. */
  source_line?: number;
  /** On fallback transition tokens only: the same text as `text`. */
  transition?: string;
}

export interface SceneEntry {
  sceneNo: number;
  heading: string;
  anchor: string;
  /** 1-based line of the heading in the script text. */
  lineNumber: number;
}

export interface ParsedScreenplay {
  tokens: ScriptToken[];
  scenes: SceneEntry[];
  /** The tokenizer's message when it failed and the tokens come from the line-by-line fallback. */
  error: string | null;
}

export interface ScannedHeading {
  line: number;
  heading: string;
}

export interface DialogueUnit {
  character: ScriptToken | null;
  characterName: string;
  extension: string | null;
  parts: ScriptToken[];
  tokens: ScriptToken[];
}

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

export type ScriptBlock =
  | { kind: "title_field"; field: string; token: ScriptToken }
  | { kind: "dialogue"; unit: DialogueUnit }
  | { kind: "dual_dialogue"; columns: [DialogueUnit[], DialogueUnit[]] }
  | { kind: "element"; token: ScriptToken };

export interface ScriptStructure {
  titlePage: TitlePageFields | null;
  blocks: ScriptBlock[];
}

export interface WriterStats {
  totalLines: number;
  currentLine: number;
  totalScenes: number;
  currentScene: number;
  charCount: number;
  wordCount: number;
  pageCount: number;
  currentPage: number;
}
