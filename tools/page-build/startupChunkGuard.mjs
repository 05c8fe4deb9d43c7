// The page build's guard over what the page parses at every start: the entry chunk and every chunk it
// imports statically. The PDF writer and reader, the Word and Final Draft converters and the spelling
// engine are loaded when first used, the screenplay layout (the page map's and the read view's) when the
// first parse asks for it, and what the first paint does not show (the dialogs, the sheets, the read view,
// the sprint drawings, the editor's search, completion and proofreader) loads after it; a static import that
// pulls one of them into the start-up fails the build, naming the module and the chunk.

/** What must never be parsed at start-up, by module path. */
export const STARTUP_FORBIDDEN = [
  { what: "pdf-lib (the PDF writer)", pattern: /\/node_modules\/pdf-lib\// },
  { what: "fontkit and pdf-lib's fonts", pattern: /\/node_modules\/@pdf-lib\// },
  { what: "PDF.js (the PDF reader)", pattern: /\/node_modules\/(pdfjs-dist|unpdf)\// },
  { what: "harper.js (the spelling engine)", pattern: /\/node_modules\/harper\.js\// },
  { what: "bidi-js (the PDF's right-to-left ordering)", pattern: /\/node_modules\/bidi-js\// },
  { what: "harfbuzzjs (the PDF's shaping engine)", pattern: /\/node_modules\/harfbuzzjs\// },
  {
    what: "the page's PDF writer",
    pattern: /\/ui\/layout\/(drawScreenplayPdf|buildScreenplayPdf|screenplayFonts|printedRuns|fallbackFaces|shaping|embeddedGlyphs)\.ts$/,
  },
  {
    what: "the page's PDF, Word and Final Draft converters",
    pattern: /\/ui\/formats\/(pdfExtract|pdfToFountain|docxToFountain|docxZip|docxXml|docxLayout|finalDraftReader|finalDraftWriter)\.ts$/,
  },
  {
    what: "the screenplay layout and the read view (loaded by the first parse and after the first paint)",
    pattern:
      /\/ui\/(layout\/(pageMap|sharedLayout|layoutScreenplay|dialogueLayout|titlePageLayout|cleanText|wrapText|lineBreaks|paginator|ReadView)\.tsx?|formats\/emphasis\.ts)$/,
  },
  {
    what: "the editor's search, completion list and lint facility (loaded after the first paint)",
    pattern: /\/node_modules\/@codemirror\/(search|autocomplete|lint)\//,
  },
  {
    what: "the editor's completion and proofreader (loaded after the first paint)",
    pattern: /\/ui\/editor\/(typing\/screenplayCompletion|proofreading\/proofreader)\.ts$/,
  },
  {
    what: "a dialog (loaded after the first paint)",
    pattern:
      /\/ui\/(workspace\/HelpDialog|account\/AccountDialog|updates\/AboutDialog|sync\/(LinkDraftDialog|OpenFromWebDialog|StopSyncingDialog|SyncConflictDialog|SyncDetailsDialog|SyncLaunchDialogs))\.tsx$/,
  },
  {
    what: "the cast and locations sheets or the sprint drawings (loaded after the first paint)",
    pattern: /\/ui\/workspace\/(sheets\/(CastSheet|LocationsSheet)|sprints\/(FuseBomb|PopcornPot|TalentSet|TalentScene|ConfettiFinale))\.tsx$/,
  },
];

/** The chunks a start parses: every entry chunk and, transitively, the chunks it imports statically. */
export function startupChunks(bundle) {
  const chunks = Object.values(bundle).filter((item) => item.type === "chunk");
  const byName = new Map(chunks.map((chunk) => [chunk.fileName, chunk]));
  const seen = new Set();
  const queue = chunks.filter((chunk) => chunk.isEntry);
  while (queue.length > 0) {
    const chunk = queue.shift();
    if (seen.has(chunk)) continue;
    seen.add(chunk);
    for (const name of chunk.imports ?? []) {
      const imported = byName.get(name);
      if (imported) queue.push(imported);
    }
  }
  return [...seen];
}

/** Each forbidden module found in the start-up chunks: `{ chunk, module, what }`. */
export function forbiddenAtStartup(bundle, forbidden = STARTUP_FORBIDDEN) {
  const found = [];
  for (const chunk of startupChunks(bundle)) {
    for (const module of Object.keys(chunk.modules ?? {})) {
      const rule = forbidden.find(({ pattern }) => pattern.test(module.replace(/\\/g, "/").split("?")[0]));
      if (rule) found.push({ chunk: chunk.fileName, module, what: rule.what });
    }
  }
  return found;
}

export const STARTUP_CHUNK_GUARD = "quillframe-startup-chunk-guard";

/** The Vite plugin: fails the page build when the start-up takes in a forbidden module. */
export function startupChunkGuard() {
  return {
    name: STARTUP_CHUNK_GUARD,
    apply: "build",
    generateBundle(_options, bundle) {
      if (startupChunks(bundle).length === 0) this.error("start-up chunk guard: the build has no entry chunk to check");
      const found = forbiddenAtStartup(bundle);
      if (found.length === 0) return;
      const lines = found.map(({ chunk, module, what }) => `  ${chunk}: ${what} (${module})`);
      this.error(`the page's start-up chunk takes in code that must load on first use (import it with import()):\n${lines.join("\n")}`);
    },
  };
}
