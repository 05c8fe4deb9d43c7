import { canonicalCueName, classifyCue, countCharacterCues, type DialogueUnit, type ScriptBlock } from "./model";

/** Part id of the stage directions; every other part id is a character name. */
export const DIRECTIONS_PART_ID = "@directions";

const STAGE_DIRECTION_KINDS = new Set(["scene_heading", "scene", "action", "transition", "shot"]);

export function isStageDirection(tokenType: string): boolean {
  return STAGE_DIRECTION_KINDS.has(tokenType);
}

export interface PartResolver {
  /** The part ids a speech belongs to: its speaker, or the members of a group cue. */
  ofUnit(unit: DialogueUnit): string[];
}

function unitsOf(block: ScriptBlock): DialogueUnit[] {
  if (block.kind === "dialogue") return [block.unit];
  if (block.kind === "dual_dialogue") return [...block.columns[0], ...block.columns[1]];
  return [];
}

export function createPartResolver(blocks: ScriptBlock[]): PartResolver {
  const cues: Array<{ type: string; text: string }> = [];
  for (const block of blocks) {
    if (block.kind !== "dialogue" && block.kind !== "dual_dialogue") continue;
    for (const u of unitsOf(block)) if (u.character?.text) cues.push({ type: "character", text: u.character.text });
  }
  const persons = countCharacterCues(cues)
    .filter((e) => e.kind === "person")
    .map((e) => e.name);
  const personSet = new Set(persons);
  const cache = new Map<string, string[]>();
  return {
    ofUnit(unit) {
      const cue = unit.character?.text;
      if (!cue) return [];
      let ids = cache.get(cue);
      if (!ids) {
        const name = canonicalCueName(cue);
        if (name === "") ids = [];
        else if (personSet.has(name)) ids = [name];
        else {
          const c = classifyCue(name, persons);
          ids = c.kind === "group" && c.members.length > 0 ? c.members : [name];
        }
        cache.set(cue, ids);
      }
      return ids;
    },
  };
}

// One list for every stage direction: a script of a million short paragraphs would otherwise hold a
// million copies of it in its printed lines.
const DIRECTIONS_PARTS: string[] = [DIRECTIONS_PART_ID];

export function blockParts(block: ScriptBlock, resolver: PartResolver): string[] {
  if (block.kind === "element") return isStageDirection(block.token.type) ? DIRECTIONS_PARTS : [];
  const ids: string[] = [];
  for (const unit of unitsOf(block)) for (const id of resolver.ofUnit(unit)) if (!ids.includes(id)) ids.push(id);
  return ids;
}
