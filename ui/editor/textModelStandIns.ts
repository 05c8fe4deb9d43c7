// Temporary stand-ins for the heading and character helpers of the text model, until its branch lands.
import type { ScriptToken } from "../screenplay";

export function canonicalCueName(cueText: string | null | undefined): string {
  if (!cueText) return "";
  let t = cueText.replace(/\s+$/, "");
  if (t.endsWith("^")) t = t.slice(0, -1);
  return t.replace(/\([^)]*\)/g, " ").replace(/\s+/g, " ").trim().toUpperCase();
}

const SEPARATOR = /\s*[–—]+\s*|\s*-{2,}\s*|\s+-\s+/;
const TIME = /^(?:(?:EARLY|LATE)\s+)?(?:DAY|NIGHT|MORNING|AFTERNOON|EVENING|DAWN|DUSK|CONTINUOUS|SAME|LATER|[A-Z0-9' ]+ LATER)$/;

export function locationKeyOf(name: string): string {
  return name
    .replace(/\s+/g, " ")
    .trim()
    .toUpperCase()
    .split(SEPARATOR)
    .map((s) => s.replace(/[.,;:]+$/, "").trim())
    .filter((s) => s !== "")
    .join(" - ");
}

export function parseSceneHeading(text: string) {
  const t = text.replace(/\s+/g, " ").trim();
  if (t === "") return null;
  const m = /^\.?(INT\.?\s*\/\s*EXT\.?|EXT\.?\s*\/\s*INT\.?|INT\.?|EXT\.?|EST\.?)(?=[\s.\-–—]|$)[\s.\-–—]*/i.exec(t);
  const rest = m ? t.slice(m[0].length) : t;
  const segments = rest.split(SEPARATOR).map((s) => s.trim()).filter((s) => s !== "");
  const times: string[] = [];
  while (segments.length > 1 && TIME.test(segments[segments.length - 1].toUpperCase())) {
    times.unshift(segments.pop()!.toUpperCase());
  }
  const locationName = segments.join(" - ");
  return { locationName, locationKey: locationKeyOf(locationName), timeOfDay: times.length ? times.join(" - ") : null };
}

export interface ScriptBreakdown {
  title: string;
  characters: unknown[];
  stats: { sceneCount: number; pageCount: number; totalLines: number; totalWords: number };
}

export function buildBreakdown(tokens: ScriptToken[], { title, pageCount }: { title?: string; pageCount?: number }): ScriptBreakdown {
  return {
    title: title || "Unknown Title",
    characters: [],
    stats: { sceneCount: tokens.filter((t) => t.type === "scene_heading").length, pageCount: pageCount ?? 1, totalLines: 0, totalWords: 0 },
  };
}
