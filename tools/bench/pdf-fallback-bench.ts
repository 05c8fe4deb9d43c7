// The PDF export with fallback faces, timed in Node: the 120-page Latin script (it needs no other font:
// no look-up, no file, the cost of before), and a 120-page script with one scene in seven alphabets,
// its first export (the faces' files read, parsed, shaped and embedded) and a later one (files kept).
// The fonts are read from the disk here; in the program they come from fontconfig and the program's
// scheme (the native look-up is timed by qf_bench_fallback_fonts).
import { buildScreenplayPdf } from "../../ui/layout/buildScreenplayPdf";
import { generateScript } from "../../ui/layout/testing/generateScript";
import { fileFallbackFonts, testFontsInstalled } from "../../ui/layout/testing/nodeFallbackFonts";
import { readScreenplayFonts } from "../../ui/layout/testing/nodeFonts";

const fonts = readScreenplayFonts();
const latin = generateScript(120).text;
const MIXED_SCENE = `

INT. КУХНЯ - НОЧЬ

Ο Νίκος πίνει καφέ.

ДМИТРИЙ
Привет, мир.

YOSSI
שלום עולם

AMIRA
مرحبا بالعالم

RAVI
नमस्ते दुनिया

SOMCHAI
สวัสดีครับ

MEI
你好，世界。李明在哪里？
`;

function median(times: number[]): number {
  const sorted = [...times].sort((a, b) => a - b);
  return sorted[Math.floor(sorted.length / 2)]!;
}

const service = fileFallbackFonts();
await buildScreenplayPdf(latin, "Bench", fonts, { fallbackFonts: service }); // warm-up
const latinTimes: number[] = [];
for (let i = 0; i < 7; i++) {
  const t0 = performance.now();
  await buildScreenplayPdf(`${latin}\n\nEnd ${i}.`, "Bench", fonts, { fallbackFonts: service });
  latinTimes.push(performance.now() - t0);
}
console.log(
  `  120-page Latin script: median ${median(latinTimes).toFixed(0)} ms, best ${Math.min(...latinTimes).toFixed(0)} ms; ` +
    `look-ups ${service.lookups.length}, font files ${service.fetched.length} (goal: none, and the time it took before)`,
);

if (!testFontsInstalled()) {
  console.log("  mixed alphabets: skipped (scripts/install-deps.sh --test installs the fonts)");
} else {
  const mixed = latin + MIXED_SCENE;
  const fresh = fileFallbackFonts();
  let t0 = performance.now();
  const first = await buildScreenplayPdf(mixed, "Bench", fonts, { fallbackFonts: fresh });
  const firstMs = performance.now() - t0;
  const later: number[] = [];
  for (let i = 0; i < 5; i++) {
    t0 = performance.now();
    await buildScreenplayPdf(`${mixed}\nEnd ${i}.`, "Bench", fonts, { fallbackFonts: fresh });
    later.push(performance.now() - t0);
  }
  console.log(
    `  120 pages + a scene in seven alphabets: first export ${firstMs.toFixed(0)} ms, later ${median(later).toFixed(0)} ms ` +
      `(${(first.bytes.length / 1024).toFixed(0)} KiB, ${first.unprintable.length} characters as "?", ` +
      `${new Set(fresh.fetched).size} font files read)`,
  );
}
