// The PDF export with fallback faces, timed in Node: the 120-page Latin script (it needs no other font:
// no look-up, no file), the same script written in each of seven alphabets (the letters of its action and
// speeches; headings, cues and transitions stay Latin), and in all seven (each paragraph in the next one),
// each timed at its first export (the faces' files read, parsed and embedded) and at later ones (files
// and parsed faces kept), beside a 120-page Latin script with one scene in seven alphabets and an Arabic
// script whose every sentence begins with a Latin capital. The goal: any alphabet within twice the Latin time.
// The fonts are read from the disk here, each file once per process as the program keeps them (so the
// first export of the first alphabet also reads and parses them all and starts HarfBuzz; a later
// alphabet's first export hands its faces to HarfBuzz); in the program they come from fontconfig and the
// program's scheme (the native look-up is timed by qf_bench_fallback_fonts), offered as its look-up
// offers them: each character by its first two faces, at most 24 faces a look-up. A later export is of the
// same script with its last line changed, as a writer exports again: it finds the lines the export
// before it cut and shaped. An export of every line new (each line of both scripts begun anew) times
// the cutting, shaping and placing of a whole script, as a first export of it does. A script whose
// letters take two cells (Chinese) has more pages than the Latin one: its time per page is compared too,
// and a Chinese script of as many pages as the Latin one.
import { spawnSync } from "node:child_process";
import { fileURLToPath } from "node:url";
import { buildScreenplayPdf } from "../../ui/layout/buildScreenplayPdf";
import { generateScript } from "../../ui/layout/testing/generateScript";
import { fileFallbackFonts, indexFallbackFonts, testFontsInstalled } from "../../ui/layout/testing/nodeFallbackFonts";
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

// Letters a-z written in another alphabet.
const ALPHABETS: Record<string, string> = {
  Russian: "абвгдежзийклмнопрстуфхцчш",
  Greek: "αβγδεζηθικλμνξοπρστυφχψωά",
  Hebrew: "אבגדהוזחטיכלמנסעפצקרשתםןך",
  Arabic: "ابتثجحخدذرزسشصضطظعغفقكلمه",
  Hindi: "कखगघचछजझटठडढणतथदधनपफबभमयर",
  Thai: "กขคงจฉชซญดตถทนบปผพฟมยรลวสห",
  Chinese: "的一是不了人我在有他这中大来上个国到说们为子",
};

// The capitals of the alphabets that have them; in the others, a sentence starts with a letter like any.
const CAPITALS: Record<string, string> = {
  Russian: "АБВГДЕЖЗИЙКЛМНОПРСТУФХЦЧШ",
  Greek: "ΑΒΓΔΕΖΗΘΙΚΛΜΝΞΟΠΡΣΤΥΦΧΨΩΆ",
};

function written(text: string, alphabets: string[], latinCapitals = false): string {
  let paragraph = 0;
  return text
    .split("\n")
    .map((line) => {
      if (line.trim() === "") paragraph++;
      const alphabet = alphabets[paragraph % alphabets.length]!;
      const letters = ALPHABETS[alphabet]!;
      const capitals = CAPITALS[alphabet] ?? letters;
      // Lines in capitals only (headings, cues, transitions) stay Latin; in the others, capitals too are
      // written in the alphabet, as its writer writes them.
      const sentences = /[a-z]/.test(line) && !latinCapitals;
      return line.replace(/[a-zA-Z]/g, (ch) => {
        const code = ch.charCodeAt(0);
        if (code >= 97) return letters[(code - 97) % letters.length]!;
        return sentences ? capitals[(code - 65) % capitals.length]! : ch;
      });
    })
    .join("\n");
}

// Thai as it is written: words of the language (each Latin word stands for one), with no blank between
// the words of a sentence, so that the line breaks come from the word segmentation's dictionary, which
// letters written at random make search far longer.
const THAI_WORDS = ["ผม", "จะ", "ไป", "เดิน", "เล่น", "ที่", "สวน", "สาธารณะ", "ใกล้", "บ้าน", "ตอน", "เย็น", "ครับ", "เขา", "มา", "กิน", "ข้าว", "กับ", "เพื่อน", "วันนี้", "อากาศ", "ดี", "มาก", "และ", "ไม่", "รู้"];

function inThaiWords(text: string): string {
  return text
    .split("\n")
    .map((line) => {
      let n = 0;
      return line
        .replace(/[A-Z]?[a-z]+/g, (word) => THAI_WORDS[(word.length * 7 + word.charCodeAt(0) + n++) % THAI_WORDS.length]!)
        .replace(/(?<=[\u0e00-\u0e7f]) (?=[\u0e00-\u0e7f])/g, "");
    })
    .join("\n");
}

function median(times: number[]): number {
  const sorted = [...times].sort((a, b) => a - b);
  return sorted[Math.floor(sorted.length / 2)]!;
}

/**
 * A Latin text with every line made anew, so that no export before has cut its lines, and each keeps
 * its kind: a line with small letters gets more of them at its start (written in the script's letters,
 * it stays in them), inside the bracket of a parenthetical; a line in capitals (a heading, a cue, a
 * transition) gets more capitals at its end, or its start where its end marks its kind.
 */
function renewed(text: string, round: number): string {
  const small = "ab".repeat(1 + (round % 3));
  const capitals = "A".repeat(1 + (round % 3));
  return text
    .split("\n")
    .map((line) => {
      if (!/^\S/.test(line)) return line;
      if (/[a-z]/.test(line)) return line.startsWith("(") ? `(${small}${line.slice(1)}` : small + line;
      if (/TO:$/.test(line)) return capitals + line;
      return line.endsWith("^") ? `${line.slice(0, -1).trimEnd()}${capitals} ^` : line + capitals;
    })
    .join("\n");
}

// Later exports alternate with Latin ones, so that both meet the same load of the machine. `writeIn`
// writes a Latin script in the script's letters (the Latin text of the script itself by default).
async function timed(label: string, writeIn: (text: string) => string, source = latin): Promise<void> {
  const script = writeIn(source);
  const service = fileFallbackFonts(undefined, undefined, true);
  let t0 = performance.now();
  const first = await buildScreenplayPdf(script, "Bench", fonts, { fallbackFonts: service });
  const firstMs = performance.now() - t0;
  const later: number[] = [];
  const latinBeside: number[] = [];
  const laterCpu: number[] = [];
  const latinCpu: number[] = [];
  // The process's processor time beside the wall time: on a loaded machine the wall time waits for a
  // core (and the collector's helper threads for theirs), the processor time much less.
  const exported = async (text: string, wall: number[], cpu: number[]) => {
    const c0 = process.cpuUsage();
    const t = performance.now();
    await buildScreenplayPdf(text, "Bench", fonts, { fallbackFonts: service });
    wall.push(performance.now() - t);
    const c = process.cpuUsage(c0);
    cpu.push((c.user + c.system) / 1000);
  };
  for (let i = 0; i < 7; i++) {
    await exported(`${latin}\n\nEnd ${i}.`, latinBeside, latinCpu);
    await exported(`${script}\n\nEnd ${i}.`, later, laterCpu);
  }
  // Exports of lines no export before has cut: every line of both scripts begins anew each time (in the
  // script's own letters, before it is written in them), so only the printed lines that a long line
  // wraps onto can be found again.
  const renewedTimes: number[] = [];
  const latinRenewed: number[] = [];
  for (let i = 0; i < 9; i++) {
    const text = writeIn(renewed(source, i));
    await exported(`${renewed(latin, i)}\n\nEnd ${i}.`, latinRenewed, []);
    await exported(`${text}\n\nEnd ${i}.`, renewedTimes, []);
  }
  const laterMs = median(later);
  const latinMs = median(latinBeside);
  console.log(
    `  ${label}: ${first.pageCount} pages, first export ${firstMs.toFixed(0)} ms, later median ${laterMs.toFixed(0)} ms ` +
      `against Latin ${latinMs.toFixed(0)} ms beside it = ${(laterMs / latinMs).toFixed(2)} x (goal: at most 2; best against best ` +
      `${(Math.min(...later) / Math.min(...latinBeside)).toFixed(2)} x), ` +
      `per page ${((laterMs / first.pageCount) / (latinMs / latinPages)).toFixed(2)} x; ` +
      `processor time ${median(laterCpu).toFixed(0)} ms against ${median(latinCpu).toFixed(0)} ms = ${(median(laterCpu) / median(latinCpu)).toFixed(2)} x ` +
      `; every line new: median ${median(renewedTimes).toFixed(0)} ms against ${median(latinRenewed).toFixed(0)} ms = ` +
      `${(median(renewedTimes) / median(latinRenewed)).toFixed(2)} x, best against best ${(Math.min(...renewedTimes) / Math.min(...latinRenewed)).toFixed(2)} x, ` +
      `per page ${((median(renewedTimes) / first.pageCount) / (median(latinRenewed) / latinPages)).toFixed(2)} x ` +
      `(${(first.bytes.length / 1024).toFixed(0)} KiB, ${first.unprintable.length} characters as "?", ${new Set(service.fetched).size} font files read)`,
  );
}

/** A script the bench exports: how its text is written from a Latin script, and that script. */
interface Subject {
  label: string;
  writeIn: (text: string) => string;
  source: string;
}

/** Every script timed beside the Latin one; `shorterScenes`: the scenes of the Chinese script as long as the Latin one. */
function subjects(shorterScenes: number): Subject[] {
  const alphabets = Object.keys(ALPHABETS).map((alphabet) => ({ label: alphabet, writeIn: (text: string) => written(text, [alphabet]), source: latin }));
  return [
    ...alphabets,
    // Letters of two cells make more pages of the same script: a Chinese script as long as the Latin one,
    // cut from a shorter script of the same kind.
    { label: "Chinese, as many pages as the Latin script", writeIn: (text) => written(text, ["Chinese"]), source: generateScript(shorterScenes).text },
    { label: "Thai in words of the language", writeIn: inThaiWords, source: latin },
    { label: "seven alphabets", writeIn: (text) => written(text, Object.keys(ALPHABETS)), source: latin },
    { label: "Latin + a scene in seven alphabets", writeIn: (text) => text, source: latin + MIXED_SCENE },
    // Every line of two directions: the bidirectional algorithm runs on each (a line wholly right to left
    // takes a shorter way).
    { label: "Arabic, each sentence begun with a Latin capital", writeIn: (text) => written(text, ["Arabic"], true), source: latin },
  ];
}

// The first export of a run of the program, in a process of its own: nothing parsed, shaped, kept or
// compiled yet but the modules loaded and the look-up's index built (fontconfig's cache), the font files
// read as the export fetches them. `--first <subject> <scenes>` ("Latin" or a subject's place).
if (process.argv[2] === "--first") {
  const which = process.argv[3]!;
  const text = which === "Latin" ? latin : (({ writeIn, source }) => writeIn(source))(subjects(Number(process.argv[4]))[Number(which)]!);
  indexFallbackFonts();
  const service = fileFallbackFonts(undefined, undefined, true);
  const c0 = process.cpuUsage();
  const t0 = performance.now();
  const { pageCount } = await buildScreenplayPdf(text, "Bench", fonts, { fallbackFonts: service });
  const ms = performance.now() - t0;
  const cpu = process.cpuUsage(c0);
  console.log(JSON.stringify({ ms, cpu: (cpu.user + cpu.system) / 1000, pages: pageCount }));
  process.exit(0);
}

/** One first export in a new process. */
function firstInProcess(which: string, shorterScenes: number): { ms: number; cpu: number; pages: number } {
  const run = spawnSync(process.execPath, [process.argv[1]!, fileURLToPath(import.meta.url), "--first", which, String(shorterScenes)], { encoding: "utf8" });
  const line = run.stdout.trim().split("\n").pop() ?? "";
  if (run.status !== 0 || !line.startsWith("{")) throw new Error(`a first export in a process of its own failed: ${run.stderr}`);
  return JSON.parse(line) as { ms: number; cpu: number; pages: number };
}

// Rounds of first exports per subject (`--rounds N`, 5 by default).
const roundsAt = process.argv.indexOf("--rounds");
const ROUNDS = roundsAt > 0 ? Math.max(1, Number(process.argv[roundsAt + 1]) || 5) : 5;

/**
 * First exports of a run: the subject's and the Latin script's, each in new processes taking turns. Each
 * round's ratio is of two exports made one after the other, under the same load of the machine: their
 * median is told beside the ratio of the medians, and the spread of the rounds.
 */
function timedFirstOfRun(label: string, which: string, shorterScenes: number): void {
  const mine: number[] = [];
  const theirs: number[] = [];
  const mineCpu: number[] = [];
  const theirsCpu: number[] = [];
  const ratios: number[] = [];
  let pages = 0;
  for (let round = 0; round < ROUNDS; round++) {
    const latinFirst = firstInProcess("Latin", shorterScenes);
    theirs.push(latinFirst.ms);
    theirsCpu.push(latinFirst.cpu);
    const first = firstInProcess(which, shorterScenes);
    mine.push(first.ms);
    mineCpu.push(first.cpu);
    ratios.push(first.ms / latinFirst.ms);
    pages = first.pages;
  }
  const ratio = median(mine) / median(theirs);
  console.log(
    `  ${label}: first export of a run ${median(mine).toFixed(0)} ms against the Latin script's ${median(theirs).toFixed(0)} ms = ` +
      `${ratio.toFixed(2)} x (goal: at most 2), per page ${((ratio * latinPages) / pages).toFixed(2)} x; ` +
      `round by round ${median(ratios).toFixed(2)} x (${Math.min(...ratios).toFixed(2)}-${Math.max(...ratios).toFixed(2)}); processor time ` +
      `${median(mineCpu).toFixed(0)} ms against ${median(theirsCpu).toFixed(0)} ms = ${(median(mineCpu) / median(theirsCpu)).toFixed(2)} x`,
  );
}

const service = fileFallbackFonts(undefined, undefined, true);
const latinPages = (await buildScreenplayPdf(latin, "Bench", fonts, { fallbackFonts: service })).pageCount; // warm-up
const latinTimes: number[] = [];
for (let i = 0; i < 7; i++) {
  const t0 = performance.now();
  await buildScreenplayPdf(`${latin}\n\nEnd ${i}.`, "Bench", fonts, { fallbackFonts: service });
  latinTimes.push(performance.now() - t0);
}
console.log(
  `  120-page Latin script: median ${median(latinTimes).toFixed(0)} ms, best ${Math.min(...latinTimes).toFixed(0)} ms; ` +
    `look-ups ${service.lookups.length}, font files ${service.fetched.length} (goal: none)`,
);

if (!testFontsInstalled()) {
  console.log("  other alphabets: skipped (scripts/install-deps.sh --test installs the fonts)");
} else {
  const chinesePages = (await buildScreenplayPdf(written(latin, ["Chinese"]), "Bench", fonts, { fallbackFonts: service })).pageCount;
  const shorterScenes = Math.round((120 * latinPages) / chinesePages);
  const all = subjects(shorterScenes);
  // `--first-of-run`: only the first exports of a run.
  if (!process.argv.includes("--first-of-run")) for (const { label, writeIn, source } of all) await timed(label, writeIn, source);
  console.log("  The first export of a run, each in a new process:");
  all.forEach(({ label }, n) => timedFirstOfRun(label, String(n), shorterScenes));
}
