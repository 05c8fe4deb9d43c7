// Temporary stand-ins for the character helpers of the text model, until its branch lands.
import type { ScriptToken } from "../screenplay";

export interface CharacterEntry {
  name: string;
  lines: number;
  kind: "person" | "group";
  members?: string[];
}

export function canonicalCueName(cueText: string | null | undefined): string {
  if (!cueText) return "";
  let t = cueText.replace(/\s+$/, "");
  if (t.endsWith("^")) t = t.slice(0, -1);
  return t.replace(/\([^)]*\)/g, " ").replace(/\s+/g, " ").trim().toUpperCase();
}

const GROUP_WORDS = /^(?:BOTH|ALL|EVERYONE|EVERYBODY|TOGETHER|IN UNISON|THE REST|THE OTHERS)\b/;

export function classifyCue(
  cue: string,
  knownNames: string[],
): { kind: "person" } | { kind: "group"; members: string[] } {
  const pieces = cue
    .split(/\s*(?:\band\b|&|\+|,)\s*/i)
    .map((p) => p.trim().toUpperCase())
    .filter((p) => p !== "");
  const known = new Set(knownNames.map((n) => n.toUpperCase()));
  if (pieces.length >= 2 && pieces.every((p) => known.has(p))) {
    return { kind: "group", members: [...new Set(pieces)] };
  }
  if (GROUP_WORDS.test(cue.toUpperCase())) return { kind: "group", members: [] };
  return { kind: "person" };
}

export function countCharacterCues(tokens: ScriptToken[]): CharacterEntry[] {
  const counts = new Map<string, number>();
  for (const t of tokens) {
    if (t.type !== "character" || !t.text) continue;
    const name = canonicalCueName(t.text);
    if (name) counts.set(name, (counts.get(name) ?? 0) + 1);
  }
  const known = [...counts.keys()].filter((n) => classifyCue(n, []).kind === "person");
  const persons = new Map<string, CharacterEntry>();
  const groups: CharacterEntry[] = [];
  for (const [name, count] of counts) {
    const c = classifyCue(name, known);
    if (c.kind === "person") {
      const e = persons.get(name) ?? { name, lines: 0, kind: "person" as const };
      e.lines += count;
      persons.set(name, e);
    } else if (c.members.length > 0) {
      for (const m of c.members) {
        const e = persons.get(m) ?? { name: m, lines: 0, kind: "person" as const };
        e.lines += count;
        persons.set(m, e);
      }
    } else {
      groups.push({ name, lines: count, kind: "group", members: [] });
    }
  }
  const order = (a: CharacterEntry, b: CharacterEntry) => b.lines - a.lines || a.name.localeCompare(b.name);
  return [...[...persons.values()].sort(order), ...groups.sort(order)];
}

