// Fallback faces for tests and benchmarks in Node: installed font files read straight from the disk, in
// a fixed order, standing in for the desktop program's fontconfig look-up. The token of a file is its
// path here (the program gives opaque ones).
import { existsSync, readFileSync } from "node:fs";
import { readFile } from "node:fs/promises";
import type { FaceStyleName, FallbackFace, FallbackFontService } from "../../desktop/fallbackFonts";
import { faceOfFontFile, fontkit } from "../screenplayFonts";

export interface FontFileChoice {
  file: string;
  index: number;
}

const TRUETYPE = "/usr/share/fonts/truetype";

/** Fonts the test set-up installs: Cyrillic, Greek, Hebrew, Arabic, Chinese (a collection), Devanagari, Thai. */
export const TEST_FONT_FILES: readonly FontFileChoice[] = [
  { file: `${TRUETYPE}/dejavu/DejaVuSansMono.ttf`, index: 0 },
  { file: `${TRUETYPE}/dejavu/DejaVuSans.ttf`, index: 0 },
  { file: `${TRUETYPE}/wqy/wqy-microhei.ttc`, index: 1 },
  { file: `${TRUETYPE}/lohit-devanagari/Lohit-Devanagari.ttf`, index: 0 },
  { file: `${TRUETYPE}/tlwg/TlwgMono.ttf`, index: 0 },
];

export function testFontsInstalled(): boolean {
  return TEST_FONT_FILES.every((f) => existsSync(f.file));
}

// What each face covers, as fontconfig's cache holds it for the program's look-up: parsed once per process.
const coverages = new Map<string, (cp: number) => boolean>();

function coverageOf(file: string, index: number, read: (file: string) => Uint8Array, known = coverages): (cp: number) => boolean {
  const key = `${file}#${index}`;
  let has = known.get(key);
  if (has === undefined) {
    has = () => true; // a file that does not parse claims everything
    try {
      const face = fontkit.create(faceOfFontFile(read(file), index));
      face.hasGlyphForCodePoint(0x41);
      has = (cp) => face.hasGlyphForCodePoint(cp);
    } catch {
      // left to the page, which skips it
    }
    known.set(key, has);
  }
  return has;
}

/**
 * Builds the look-up's knowledge of what each face covers before anything is timed, as fontconfig's
 * cache is built before the program asks it: the files are read for it apart from those the page fetches.
 */
export function indexFallbackFonts(choices: readonly FontFileChoice[] = TEST_FONT_FILES): void {
  for (const { file, index } of choices) coverageOf(file, index, (f) => new Uint8Array(readFileSync(f)));
}

export interface RecordingFallbackFonts extends FallbackFontService {
  lookups: Partial<Record<FaceStyleName, string>>[];
  fetched: string[];
}

// Each file read once per process, and so its faces parsed once (the parsed faces are kept by the
// file's bytes), as the program's font service keeps the files it fetched for the run of the program.
const filesRead = new Map<string, Uint8Array>();
const filesReading = new Map<string, Promise<Uint8Array>>();

// As the program's look-up offers faces: each character to its first two faces that have it (the second
// stands in where the first does not parse), at most 24 faces a look-up, in the order of preference.
const FACES_PER_CHARACTER = 2;
const MOST_FACES_PER_LOOKUP = 24;

/**
 * A service over font files: each covers the asked characters its face has; `bytes` stands in for files.
 * `asTheProgram`: each character offered by its first two faces only, at most 24 faces a look-up, as the
 * program's look-up offers them (benchmarks); otherwise by every face that has it.
 */
export function fileFallbackFonts(
  choices: readonly FontFileChoice[] = TEST_FONT_FILES,
  bytes: Record<string, Uint8Array> = {},
  asTheProgram = false,
): RecordingFallbackFonts {
  const read = (file: string) => {
    let data = bytes[file] ?? filesRead.get(file);
    if (!data) filesRead.set(file, (data = new Uint8Array(readFileSync(file))));
    return data;
  };
  const service: RecordingFallbackFonts = {
    lookups: [],
    fetched: [],
    async facesFor(characters) {
      service.lookups.push(characters);
      const answer: Partial<Record<FaceStyleName, FallbackFace[]>> = {};
      for (const [style, text] of Object.entries(characters) as [FaceStyleName, string][]) {
        answer[style] = choices.flatMap(({ file, index }) => {
          // Bytes given in place of a file are parsed anew: another service may give others under its name.
          const has = bytes[file] ? coverageOf(file, index, () => bytes[file]!, new Map()) : coverageOf(file, index, read);
          const covered = Array.from(text).filter((ch) => has(ch.codePointAt(0)!)).join("");
          return covered === "" ? [] : [{ font: file, index, family: file, characters: covered }];
        });
        if (asTheProgram) {
          const offered = new Map<string, number>();
          answer[style] = answer[style]!
            .map((face) => ({
              ...face,
              characters: Array.from(face.characters)
                .filter((ch) => {
                  const n = offered.get(ch) ?? 0;
                  offered.set(ch, n + 1);
                  return n < FACES_PER_CHARACTER;
                })
                .join(""),
            }))
            .filter((face) => face.characters !== "")
            .slice(0, MOST_FACES_PER_LOOKUP);
        }
      }
      return answer;
    },
    async fontFile(font) {
      service.fetched.push(font);
      const given = bytes[font] ?? filesRead.get(font);
      if (given) return given;
      // Read off the thread, as the program's files come from its native core while the page goes on.
      let reading = filesReading.get(font);
      if (!reading) {
        filesReading.set(font, (reading = readFile(font).then((data) => new Uint8Array(data.buffer, data.byteOffset, data.byteLength))));
        reading.then((data) => filesRead.set(font, data), () => filesReading.delete(font));
      }
      return reading;
    },
  };
  return service;
}
