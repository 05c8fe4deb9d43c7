// The words of a script's body in reading order, each with its element and speaker, as the round trips
// through a printed page compare them.
import { buildScriptStructure, parseScreenplay, type DialogueUnit } from "../../screenplay";

/**
 * Every word of the script's body as a page prints it, in reading order, each with the element it stands
 * in and the speaker it belongs to (the left speech of a pair before the right one).
 */
export function wordsWithSpeakers(fountain: string): string[] {
  const out: string[] = [];
  const add = (kind: string, speaker: string, text: string) => {
    for (const word of text.split(/\s+/)) if (word !== "") out.push(`${kind}|${speaker}|${word}`);
  };
  const unit = (u: DialogueUnit) => {
    add("character", u.characterName, u.extension ? `${u.characterName} ${u.extension}` : u.characterName);
    for (const part of u.parts) add(part.type, u.characterName, part.text ?? "");
  };
  for (const block of buildScriptStructure(parseScreenplay(fountain).tokens).blocks) {
    if (block.kind === "dialogue") unit(block.unit);
    else if (block.kind === "dual_dialogue") block.columns.flat().forEach(unit);
    else if (block.kind === "element" && block.token.type !== "page_break") {
      const type = block.token.type === "scene" ? "scene_heading" : block.token.type;
      add(type, "", type === "transition" ? (block.token.transition ?? block.token.text ?? "") : (block.token.text ?? ""));
    }
  }
  return out;
}
