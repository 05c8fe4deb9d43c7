import type { FallbackFace, FallbackFontService } from "../desktop/fallbackFonts";
import type { PrintableLine } from "./printableText";
import { columnsOfCodePoint } from "./columns";
import { printsNothing, type ShapedGlyph } from "./printedRuns";
import { faceOfFontFile, fontkit } from "./screenplayFonts";
import type { LayoutStyle } from "./types";

/**
 * The fallback faces of one export: installed fonts for the characters the screenplay font lacks, each
 * character given to the first face (in the desktop's order of preference) that parses and draws it.
 */
export interface FallbackFaces {
  /** The faces to embed, numbered by their place here. */
  faces: readonly { bytes: Uint8Array; postscriptName: string }[];
  /** The face that prints a character in a style, if any. */
  faceOf(cp: number, style: LayoutStyle): number | undefined;
  /** The text shaped in the face: its glyphs in the order shown, and whether the shaper reversed them. */
  shape(face: number, text: string): ShapedRun;
}

export interface ShapedRun {
  glyphs: ShapedGlyph[];
  rtl: boolean;
  unitsPerEm: number;
}

export const NO_FALLBACK_FACES: FallbackFaces = {
  faces: [],
  faceOf: () => undefined,
  shape: () => ({ glyphs: [], rtl: false, unitsPerEm: 1000 }),
};

interface LaidOut {
  glyphs: { advanceWidth: number; codePoints?: number[] }[];
  positions?: { xAdvance: number; xOffset: number }[];
  direction?: string;
}

function shapeIn(face: Face, text: string): ShapedRun {
  const run = face.layout(text) as unknown as LaidOut;
  const glyphs = run.glyphs.map((glyph, i): ShapedGlyph => {
    const position = run.positions?.[i];
    const points = glyph.codePoints ?? [];
    return {
      width: glyph.advanceWidth,
      advance: position ? position.xAdvance : glyph.advanceWidth,
      offset: position ? position.xOffset : 0,
      cells: points.length === 1 ? columnsOfCodePoint(points[0]!) : null,
    };
  });
  return { glyphs, rtl: run.direction === "rtl", unitsPerEm: face.unitsPerEm };
}

/** The characters each style needs from other fonts: those of its lines that its screenplay face lacks. */
export function fallbackCharacters(
  lines: readonly PrintableLine[],
  has: (cp: number, style: LayoutStyle) => boolean,
): Map<LayoutStyle, Set<number>> {
  const wanted = new Map<LayoutStyle, Set<number>>();
  for (const line of lines) {
    if (line.plain) continue;
    for (const ch of line.text) {
      const cp = ch.codePointAt(0)!;
      if (printsNothing(cp) || has(cp, line.style)) continue;
      let set = wanted.get(line.style);
      if (!set) wanted.set(line.style, (set = new Set()));
      set.add(cp);
    }
  }
  return wanted;
}

type Face = ReturnType<typeof fontkit.create>;

/**
 * Asks the service once for faces of every wanted character, fetches each chosen file once, and keeps
 * the faces that parse; a face that does not parse leaves its characters to the next one. A service
 * that fails leaves every character without a face (it prints as "?").
 */
export async function loadFallbackFaces(
  wanted: ReadonlyMap<LayoutStyle, ReadonlySet<number>>,
  service: FallbackFontService,
): Promise<FallbackFaces> {
  const question: Partial<Record<LayoutStyle, string>> = {};
  for (const [style, set] of wanted) question[style] = String.fromCodePoint(...set);
  let answer: Partial<Record<LayoutStyle, FallbackFace[]>>;
  try {
    answer = await service.facesFor(question);
  } catch {
    return NO_FALLBACK_FACES;
  }

  // Each distinct face (file and place in it) is fetched and parsed once.
  const byKey = new Map<string, Promise<{ bytes: Uint8Array; face: Face } | null>>();
  const load = (choice: FallbackFace) => {
    const key = `${choice.font}#${choice.index}`;
    let loading = byKey.get(key);
    if (!loading) {
      loading = service.fontFile(choice.font).then(
        (file) => {
          try {
            const bytes = faceOfFontFile(file, choice.index);
            const face = fontkit.create(bytes);
            return typeof face.hasGlyphForCodePoint === "function" ? { bytes, face } : null;
          } catch {
            return null;
          }
        },
        () => null,
      );
      byKey.set(key, loading);
    }
    return loading;
  };

  const faces: { bytes: Uint8Array; postscriptName: string; face: Face }[] = [];
  const numberOf = new Map<Face, number>();
  const assigned = new Map<LayoutStyle, Map<number, number>>();
  for (const [style, set] of wanted) {
    const choices = Array.isArray(answer[style]) ? answer[style]! : [];
    const loaded = await Promise.all(choices.map(load));
    const mine = new Map<number, number>();
    choices.forEach((choice, i) => {
      const face = loaded[i];
      if (!face || typeof choice.characters !== "string") return;
      for (const ch of choice.characters) {
        const cp = ch.codePointAt(0)!;
        if (mine.has(cp) || !set.has(cp) || !face.face.hasGlyphForCodePoint(cp)) continue;
        let n = numberOf.get(face.face);
        if (n === undefined) {
          n = faces.length;
          numberOf.set(face.face, n);
          faces.push({ bytes: face.bytes, postscriptName: (face.face.postscriptName ?? "").replace(/[^A-Za-z0-9_-]/g, "") || "Fallback", face: face.face });
        }
        mine.set(cp, n);
      }
    });
    assigned.set(style, mine);
  }

  return {
    faces,
    faceOf: (cp, style) => assigned.get(style)?.get(cp),
    shape: (n, text) => shapeIn(faces[n]!.face, text),
  };
}
