import type { ScriptBlock } from "./model";
import { createPartResolver, DIRECTIONS_PART_ID, isStageDirection } from "./parts";

/** A part the writer can highlight: the stage directions or one character. */
export interface ReadingPart {
  id: string;
  label: string;
  lineCount: number;
}

export function partLabel(id: string): string {
  return id === DIRECTIONS_PART_ID ? "Stage directions" : id;
}

/** The stage directions first (always), then the characters by number of speeches. */
export function listReadingParts(blocks: ScriptBlock[]): ReadingPart[] {
  const resolver = createPartResolver(blocks);
  let directions = 0;
  const counts = new Map<string, number>();
  for (const block of blocks) {
    if (block.kind === "element") {
      if (isStageDirection(block.token.type)) directions += 1;
      continue;
    }
    const units = block.kind === "dialogue" ? [block.unit] : block.kind === "dual_dialogue" ? block.columns.flat() : [];
    for (const unit of units) for (const id of resolver.ofUnit(unit)) counts.set(id, (counts.get(id) ?? 0) + 1);
  }
  // Array sort is stable, so equal counts keep the order in which the parts were first met.
  const characters = [...counts].sort((a, b) => b[1] - a[1]).map(([id, lineCount]) => ({ id, label: partLabel(id), lineCount }));
  return [{ id: DIRECTIONS_PART_ID, label: partLabel(DIRECTIONS_PART_ID), lineCount: directions }, ...characters];
}

export function uniquePartIds(ids: readonly string[] | null | undefined): string[] {
  const out: string[] = [];
  for (const id of ids ?? []) if (id && !out.includes(id)) out.push(id);
  return out;
}

export function describeHighlightedParts(ids: readonly string[] | null | undefined, filter?: (label: string) => string): string {
  const unique = uniquePartIds(ids);
  if (unique.length === 0) return "";
  if (unique.length > 3) return `${unique.length} parts`;
  return unique
    .map((id) => (filter ? filter(partLabel(id)) : partLabel(id)))
    .filter((label) => label !== "")
    .join(", ");
}

const FILE_NAME_UNSAFE = /[/\\:*?"<>|]/g;

export function highlightFileSuffix(ids: readonly string[] | null | undefined): string {
  const text = describeHighlightedParts(ids, (label) => label.replace(FILE_NAME_UNSAFE, "").trim());
  return text === "" ? "" : ` - ${text}`;
}

export function highlightTitleSuffix(ids: readonly string[] | null | undefined): string {
  const text = describeHighlightedParts(ids);
  return text === "" ? "" : ` - ${text}`;
}

export function highlightSubject(ids: readonly string[] | null | undefined): string {
  const unique = uniquePartIds(ids);
  return unique.length === 0 ? "" : `${unique.map(partLabel).join(", ")} highlighted`;
}
