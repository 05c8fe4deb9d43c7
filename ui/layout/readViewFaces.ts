import { useEffect, useMemo, useState } from "react";
import { desktopFallbackFonts, noFallbackFonts, type FallbackFontService } from "../desktop/fallbackFonts";
import { runsInDesktop } from "../desktop/bridge";
import { textOfCodePoints } from "./codePointText";
import { printsNothing } from "./printedRuns";
import { hasOwnGlyph, type ReadFamilyOf, type ReadSizeOf } from "./readViewCells";
import { sizedToLine } from "./placeRun";
import { PAGE_GEOMETRY } from "./geometry";
import type { LayoutPage, LayoutStyle } from "./types";

/**
 * The read view draws a character the screenplay font lacks in the face the PDF prints it in: the same
 * installed font files, asked of the same service and loaded into the page as font faces of their own
 * (from their bytes, so no font address passes the content security policy). Faces are asked for when
 * the view shows pages with such characters, never before; outside the desktop program (and while the
 * faces load) the web engine picks its own fonts.
 */
export type ReadFaces = ((cp: number, style: LayoutStyle) => string | undefined) & {
  /** The size and rise the PDF gives a run of a loaded face, so that its ink stays inside its line. */
  sizeOf?: ReadSizeOf;
};

const NO_FACES: ReadFaces = () => undefined;

let pageFonts: FallbackFontService | null = null;

/** The service of the program the page runs in: the desktop's installed fonts, or none; one per page. */
export function pageFallbackFonts(): FallbackFontService {
  pageFonts ??= runsInDesktop() ? desktopFallbackFonts(`${location.protocol}//${location.host}`) : noFallbackFonts;
  return pageFonts;
}

// A plain line of the screenplay font's letters, passed over without a walk.
const ALL_OWN = /^[\x20-\x7e\xa0-\u017e]*$/;

/** The characters of each style the screenplay font lacks, in the pages' lines. */
export function wantedCharacters(pages: readonly LayoutPage[]): Map<LayoutStyle, Set<number>> {
  const wanted = new Map<LayoutStyle, Set<number>>();
  for (const page of pages) {
    for (const item of page.items) {
      if (ALL_OWN.test(item.text)) continue;
      const style = item.style;
      for (const ch of item.text.normalize("NFC")) {
        const cp = ch.codePointAt(0)!;
        if (hasOwnGlyph(cp) || printsNothing(cp)) continue;
        let set = wanted.get(style);
        if (!set) wanted.set(style, (set = new Set()));
        set.add(cp);
      }
    }
  }
  return wanted;
}

function keyOf(wanted: ReadonlyMap<LayoutStyle, ReadonlySet<number>>): string {
  return [...wanted].map(([style, set]) => `${style}:${textOfCodePoints([...set].sort((a, b) => a - b))}`).sort().join("\n");
}

let loads = 0;

/**
 * Loads the faces of `wanted` from `service` into `fonts` under families of their own, and tells for a
 * character and a style the family that draws it. A face that does not load is left to the web engine.
 */
export async function loadReadFaces(
  wanted: ReadonlyMap<LayoutStyle, ReadonlySet<number>>,
  service: FallbackFontService,
  fonts: Pick<FontFaceSet, "add">,
): Promise<ReadFaces> {
  // The faces' parsing (and its font library) is loaded with the first script that needs it.
  const { loadFallbackFaces } = await import("./fallbackFaces");
  const faces = await loadFallbackFaces(wanted, service);
  const set = (loads += 1);
  const families = await Promise.all(
    faces.faces.map(async (face, n) => {
      try {
        const family = `QuillFrame Read ${set}-${n}`;
        const bytes = face.bytes.slice().buffer;
        // One face for every weight: the file chosen for a style is drawn as it is, not made bolder.
        const loaded = await new FontFace(family, bytes, { weight: "1 1000" }).load();
        fonts.add(loaded);
        return family;
      } catch {
        return undefined;
      }
    }),
  );
  const familyOf: ReadFaces = (cp, style) => {
    const n = faces.faceOf(cp, style);
    return n === undefined ? undefined : families[n];
  };
  // A run sized and placed as the PDF does it: its shaped glyphs' ink kept inside its line.
  familyOf.sizeOf = (family, text, rtl) => {
    const n = families.indexOf(family);
    if (n < 0) return undefined;
    const shaped = faces.shape(n, text, rtl);
    const [top, bottom] = shaped.ink;
    return sizedToLine(top, bottom, PAGE_GEOMETRY.fontSize);
  };
  return familyOf;
}

/**
 * The faces of the characters the shown pages need, asked for once per set of characters while the view
 * is active; `NO_FACES` until they are there.
 */
export function useReadFaces(pages: readonly LayoutPage[], active: boolean, service: FallbackFontService): ReadFaces {
  const [loaded, setLoaded] = useState<{ key: string; faces: ReadFaces } | null>(null);
  const wanted = useMemo(() => (active ? wantedCharacters(pages) : null), [pages, active]);
  const key = useMemo(() => (wanted && wanted.size > 0 ? keyOf(wanted) : null), [wanted]);
  useEffect(() => {
    if (key === null || !wanted || loaded?.key === key || service === noFallbackFonts) return;
    if (typeof document === "undefined" || !document.fonts || typeof FontFace === "undefined") return;
    let current = true;
    loadReadFaces(wanted, service, document.fonts).then(
      (faces) => current && setLoaded({ key, faces }),
      () => current && setLoaded({ key, faces: NO_FACES }),
    );
    return () => {
      current = false;
    };
    // `wanted` is what `key` names; a load that ends sets `loaded`, which starts nothing new.
  }, [key, service]); // eslint-disable-line react-hooks/exhaustive-deps
  return loaded?.faces ?? NO_FACES;
}

/** A character's family in a line of a style, for `readSegments`. */
export function familyIn(faces: ReadFaces, style: LayoutStyle): ReadFamilyOf {
  return (cp) => faces(cp, style);
}
