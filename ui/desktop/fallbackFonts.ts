/**
 * Fonts of the writer's computer for the characters the screenplay font lacks. The desktop program asks
 * fontconfig which installed fonts cover them (monospaced and of the same style first) and serves each
 * chosen file under the program's own scheme by an opaque token; outside the program there are none,
 * and those characters print as "?".
 */

export type FaceStyleName = "regular" | "bold" | "italic" | "boldItalic";

/** One installed face: its file's token, its place in a font collection, and the asked characters it has. */
export interface FallbackFace {
  font: string;
  index: number;
  family: string;
  characters: string;
}

export interface FallbackFontService {
  /** Installed faces for the characters of each style, in the desktop's order of preference. */
  facesFor(characters: Partial<Record<FaceStyleName, string>>): Promise<Partial<Record<FaceStyleName, FallbackFace[]>>>;
  /** The bytes of a face's font file (kept for the session: a file is fetched once). */
  fontFile(font: string): Promise<Uint8Array>;
}

/** No fallback faces: what the page has outside the desktop program. */
export const noFallbackFonts: FallbackFontService = {
  facesFor: async () => ({}),
  fontFile: async () => {
    throw new Error("No installed fonts outside the desktop program.");
  },
};

/** The command that looks the faces up, and the path the font files are served under. */
export const FALLBACK_FONTS_COMMAND = "fallback_fonts";
export const FALLBACK_FONT_PATH = "/__fonts/";

/**
 * The desktop program's fallback faces, reached at the program's origin (absolute, so that the PDF
 * writer's worker, started from a blob, reaches it too).
 */
export function desktopFallbackFonts(origin: string, fetcher: typeof fetch = fetch): FallbackFontService {
  const files = new Map<string, Promise<Uint8Array>>();
  return {
    async facesFor(characters) {
      if (Object.keys(characters).length === 0) return {};
      const response = await fetcher(`${origin}/__ipc/${FALLBACK_FONTS_COMMAND}`, {
        method: "POST",
        headers: { "content-type": "application/json" },
        body: JSON.stringify({ characters }),
      });
      const answer = (await response.json()) as { ok?: unknown; err?: unknown };
      if (!("ok" in answer)) throw new Error(`The app refused the font look-up: ${String(answer.err)}`);
      return answer.ok as Partial<Record<FaceStyleName, FallbackFace[]>>;
    },
    fontFile(font) {
      let file = files.get(font);
      if (!file) {
        file = (async () => {
          const response = await fetcher(`${origin}${FALLBACK_FONT_PATH}${encodeURIComponent(font)}`);
          if (!response.ok) throw new Error(`The font file answered ${response.status}.`);
          return new Uint8Array(await response.arrayBuffer());
        })();
        files.set(font, file);
        file.catch(() => files.delete(font));
      }
      return file;
    },
  };
}
