import { describe, expect, it } from "vitest";
import { mayBreakBetween, wordStartsIn, wordStartsInShortWord } from "./lineBreaks";
import { columnCount } from "./columns";
import { fitsAsWritten, wrapText } from "./wrapText";
import { runnerCaughtUp } from "../../tools/page-tests/runnerTurns";

// Each row as the editor shows it in WebKitGTK (`white-space: pre-wrap`, Courier Prime, a column of the
// width), read back from the engine character by character: the page must break every line there too.
const AS_THE_EDITOR_SHOWS: Array<[name: string, width: number, text: string, rows: string[]]> = [
  ["action breaks after the hyphen of a word at the edge", 60,
    "She pushes through the door and stumbles into a narrow rain-soaked corridor where the salt water drips down the walls.",
    ["She pushes through the door and stumbles into a narrow rain-", "soaked corridor where the salt water drips down the walls."]],
  ["dialogue breaks after the hyphen too", 35, "I kept this light on for well-meaning fools like you.",
    ["I kept this light on for well-", "meaning fools like you."]],
  ["after a dash", 60, "She counts the seconds by the door of the lighthouse's room—afterwards she runs.",
    ["She counts the seconds by the door of the lighthouse's room—", "afterwards she runs."]],
  ["before a dash", 60, "She counts the seconds by the door of the lighthouse's rooms—afterwards she runs.",
    ["She counts the seconds by the door of the lighthouse's rooms", "—afterwards she runs."]],
  ["after an ellipsis, never before it", 35, "You said the lamp was lit at nine…then what?", ["You said the lamp was lit at nine…", "then what?"]],
  ["not after a hyphen before a comma", 35, "They waited for the ferry for years-, then left.", ["They waited for the ferry for", "years-, then left."]],
  ["a hyphen before a digit", 35, "Take the A-4 north to the cliffs and then the B-12 west.", ["Take the A-4 north to the cliffs", "and then the B-12 west."]],
  ["double hyphens", 35, "It was--what do you call it--a lighthouse keeper's lantern.", ["It was--what do you call it--a", "lighthouse keeper's lantern."]],
  ["runs of blanks keep their columns, and hang at a break", 35, "She stands.    The door opens.    Nobody is there at all.",
    ["She stands.    The door opens.", "Nobody is there at all."]],
  ["a run of blanks inside a line that fits", 60, "The keeper lights the lamp and the beam sweeps      across the bay.",
    ["The keeper lights the lamp and the beam sweeps      across", "the bay."]],
  ["blanks at the start of a line take their columns", 35, "   She waits by the door for the keeper to come back up.",
    ["   She waits by the door for the", "keeper to come back up."]],
  ["no-break spaces hold their words together", 35, "The light is 100\u00a0km out and Mr.\u00a0Smith keeps it.",
    ["The light is 100\u00a0km out and", "Mr.\u00a0Smith keeps it."]],
  ["a word longer than the line starts its own row and is cut at the edge", 60, `The sign reads ${"A".repeat(70)} and more.`,
    ["The sign reads", "A".repeat(60), `${"A".repeat(10)} and more.`]],
  ["a word of exactly the width is not cut", 60, `She reads ${"B".repeat(60)} aloud.`, ["She reads", "B".repeat(60), "aloud."]],
  ["a long word after a hyphen is cut after it", 35, `Now-${"C".repeat(40)} and more words.`, ["Now-", "C".repeat(35), "CCCCC and more words."]],
  ["a bracket after a bracket", 35, "He types (beat)(pause) and waits for the keeper to answer.", ["He types (beat)(pause) and waits", "for the keeper to answer."]],
];

// Lines in columns of the page's grid: a wide character takes two, a mark or a format character none;
// East Asian text without blanks breaks between its characters, never before closing punctuation.
const IN_COLUMNS: Array<[name: string, width: number, text: string, rows: string[]]> = [
  ["a CJK line breaks between characters, two columns each", 10, "彼女は灯台の扉を開けて、外を見た。", ["彼女は灯台", "の扉を開け", "て、外を見", "た。"]],
  ["closing punctuation stays with the character before it", 6, "灯台の、扉", ["灯台", "の、扉"]],
  ["an opening bracket stays with the character after it", 6, "灯台「扉」", ["灯台", "「扉」"]],
  ["hangul without blanks breaks between syllables", 35, "그녀는등대의문을열고밖을내다보았다그리고다시돌아와서앉았다", ["그녀는등대의문을열고밖을내다보았다", "그리고다시돌아와서앉았다"]],
  ["dialogue of ideographs fills 34 of 35 columns", 35, "灯".repeat(30), ["灯".repeat(17), "灯".repeat(13)]],
  ["CJK after Latin words breaks at the blank or between ideographs", 12, "The sign: 灯台守の家", ["The sign: 灯", "台守の家"]],
  ["a wide character that would cross the edge starts the next piece", 5, "😀".repeat(5), ["😀😀", "😀😀", "😀"]],
  ["decomposed letters take one column with their marks", 60, "e\u0301".repeat(70), ["e\u0301".repeat(60), "e\u0301".repeat(10)]],
  ["a zero-width space is a place to break", 12, "Lighthouse\u200bkeeper", ["Lighthouse\u200b", "keeper"]],
  ["bidirectional marks and a byte order mark take no column", 9, "\u200fShe waits\u200e\ufeff", ["\u200fShe waits\u200e\ufeff"]],
  ["Hebrew and Cyrillic take a column a letter", 10, "שלום עולם Привет мир", ["שלום עולם", "Привет мир"]],
];

describe("wrapText", () => {
  it.each(IN_COLUMNS)("%s", (_name, width, text, rows) => {
    expect(wrapText(text, width)).toEqual(rows);
    for (const row of rows) expect(columnCount(row)).toBeLessThanOrEqual(width);
  });

  // Work is counted as the characters every slice, copy and join makes while a line wraps: a clock is no
  // measure on a loaded machine, while this count is the same on every run and grows with the square of
  // the line when a cut copies the rest of the word again.
  it.each([
    ["one long word", (n: number) => "x".repeat(n)],
    ["one long hyphenated word", (n: number) => "ab-".repeat(Math.ceil(n / 3)).slice(0, n)],
    ["one long line of words", (n: number) => "word ".repeat(Math.ceil(n / 5)).slice(0, n)],
    ["one long line of ideographs", (n: number) => "\u4e2d".repeat(n)],
  ])("wraps %s with work that grows with its length, not its square", (_name, line) => {
    const copied = (n: number) => charactersCopiedBy(() => wrapText(line(n), 60));
    const small = copied(10_000);
    const large = copied(80_000);
    // Eight times the length: eight times the copying when linear, sixty-four when quadratic.
    expect(large / small).toBeLessThan(12);
  });

  it.each(AS_THE_EDITOR_SHOWS)("%s", (_name, width, text, rows) => {
    expect(wrapText(text, width)).toEqual(rows);
  });

  it.each([
    ["an empty line gives one empty row", "", 10, [""]],
    ["each line of the text wraps on its own", "one two\n\nthree four", 7, ["one two", "", "three", "four"]],
    ["blanks at the end of a line go", "She waits.   ", 60, ["She waits."]],
    ["a tab counts as one blank", "She\twaits by the door.", 12, ["She waits by", "the door."]],
    ["a word cut into whole pieces leaves no empty row", "x".repeat(120), 60, ["x".repeat(60), "x".repeat(60)]],
    ["a line of blanks alone is an empty row", " ".repeat(70), 60, [""]],
  ])("%s", (_name, text, width, rows) => {
    expect(wrapText(text, width)).toEqual(rows);
  });

  it("a line that fits as written comes back as it is", () => {
    for (const text of ["She waits.", "She  waits.", "  She waits."]) {
      expect(fitsAsWritten(text, 60)).toBe(true);
      expect(wrapText(text, 60)).toEqual([text]);
    }
    for (const text of ["She waits. ", "She\twaits.", "She\nwaits.", "x".repeat(61)]) expect(fitsAsWritten(text, 60)).toBe(false);
  });

  it("cuts a word of astral characters at the edge without splitting a pair", () => {
    expect(wrapText("\u{1d400}".repeat(7), 3)).toEqual(["\u{1d400}".repeat(3), "\u{1d400}".repeat(3), "\u{1d400}"]);
  });
});

// After each character, the characters the engine breaks before (a letter on each side), and some it
// does not: measured in WebKitGTK for every pair of ninety characters.
const BREAKS: Array<[before: string, breaks: string, holds: string]> = [
  ["a", "—", "a5-–…?!,.)(\"'/é’“\u00a0\u2011"],
  ["-", "aZ5-—?!;:)(\"'/*[]&Яα£€\u00a0\u2011", ",.–…é’“”«·"],
  ["—", "aZ5(é*[Я£¿―", "-–…?!,.;:)\"'/’“”]}|—\u00a0\u2011"],
  ["–", "aZ5—(é[Я\u00a0\u2011", "-–…?!,.)\"'/’“”]}|"],
  ["…", "aZ5—(é[Я", "-–…?!,.)\"'’“\u00a0"],
  ["?", "aZ5-—(é[|", "!?,.)\"'’“\u00a0"],
  [",", "—([<{", "a5-é’“\u00a0"],
  [")", "—([<{", "a5-é’“\u00a0"],
  ["(", "", "a5-—(é’“"],
  ["\"", "([<{", "a5-—é’"],
  ["’", "", "a5-—(é"],
  ["\u00a0", "", "a5-—(é"],
  ["é", "—", "a5-–…é"],
];

// East Asian text breaks between its characters except before closing and after opening marks; a
// zero-width space breaks after itself; marks and joiners never start a piece.
const EAST_ASIAN_BREAKS: Array<[before: string, breaks: string, holds: string]> = [
  ["日", "本日あア한a5(「—", "、。」）！？ー々ぁッ-),.\u00a0\u0301\u200d\u200b"],
  ["「", "", "日あa"],
  ["、", "日あa「", "」。"],
  ["a", "日あ「", "、。」"],
  ["한", "국a", ".,"],
  ["\u3000", "日a", ""],
  ["\u200b", "a日-", ""],
  ["a", "", "\u200b\u0301\u200e"],
];


describe("mayBreakBetween", () => {
  it.each([...BREAKS, ...EAST_ASIAN_BREAKS])("after %s", (before, breaks, holds) => {
    const at = (c: string) => c.codePointAt(0)!;
    const b = at(before);
    expect([...breaks].filter((c) => !mayBreakBetween(b, at(c)))).toEqual([]);
    expect([...holds].filter((c) => mayBreakBetween(b, at(c)))).toEqual([]);
  });
});

/** Characters in every string and array made by slicing, copying or joining while `run` runs. */
function charactersCopiedBy(run: () => void): number {
  let copied = 0;
  const patched: Array<[object, string, (...args: never[]) => unknown]> = [
    [String.prototype, "slice", String.prototype.slice],
    [String.prototype, "substring", String.prototype.substring],
    [Array.prototype, "slice", Array.prototype.slice],
    [Array.prototype, "join", Array.prototype.join],
    [String.prototype, "split", String.prototype.split],
  ];
  const originalFrom = Array.from;
  for (const [owner, name, original] of patched) {
    Object.defineProperty(owner, name, {
      configurable: true, writable: true,
      value: function (this: unknown, ...args: never[]) {
        const result = (original as (...a: never[]) => { length: number } | string[]).apply(this, args);
        copied += Array.isArray(result) ? result.reduce((n: number, part: unknown) => n + (typeof part === "string" ? part.length : 1), 0) : result.length;
        return result;
      },
    });
  }
  Array.from = ((...args: Parameters<typeof Array.from>) => {
    const result = originalFrom.apply(Array, args as never);
    copied += result.length;
    return result;
  }) as typeof Array.from;
  try {
    run();
  } finally {
    for (const [owner, name, original] of patched) Object.defineProperty(owner, name, { configurable: true, writable: true, value: original });
    Array.from = originalFrom;
  }
  return copied;
}

// Thai, Lao, Khmer and Myanmar are written without blanks between words: a line breaks between words, a
// word longer than the line is cut between grapheme clusters, and no row starts with a mark or a vowel
// sign written after its consonant.
const WITHOUT_BLANKS: Array<[name: string, width: number, text: string, rows: string[]]> = [
  ["a long Thai speech breaks between words (ครับ and สาธารณะ whole)", 35,
    "ผมจะไปเดินเล่นที่สวนสาธารณะใกล้บ้านตอนเย็นครับ แล้วก็จะแวะซื้อกาแฟที่ร้านหัวมุมถนนด้วยครับ",
    ["ผมจะไปเดินเล่นที่สวนสาธารณะใกล้บ้านตอนเย็น", "ครับ แล้วก็จะแวะซื้อกาแฟที่ร้านหัวมุมถนนด้วย", "ครับ"]],
  ["Thai words with marks above and below stay whole", 8, "น้ำตาลทรายแดงเข้มข้นมาก", ["น้ำตาล", "ทรายแดง", "เข้มข้นมาก"]],
  ["a Thai word longer than the line is cut between clusters, a following vowel kept with its consonant", 3,
    "สาธารณะ", ["สา", "ธาร", "ณะ"]],
  ["Lao breaks between words and at blanks", 12, "ສະບາຍດີ ຂ້ອຍຈະໄປຕະຫຼາດມື້ອື່ນ", ["ສະບາຍດີ ຂ້ອຍຈະ", "ໄປຕະຫຼາດມື້ອື່ນ"]],
  ["Khmer breaks between words, its stacked consonants whole", 7, "ខ្ញុំនឹងទៅផ្សារនៅថ្ងៃស្អែក", ["ខ្ញុំនឹងទៅ", "ផ្សារនៅ", "ថ្ងៃស្អែក"]],
  ["Myanmar breaks between words", 8, "ကျွန်တော်ဈေးကိုသွားမယ်", ["ကျွန်တော်", "ဈေးကိုသွား", "မယ်"]],
  ["Thai in quotation marks after Latin words", 20, "He says \"ผมจะไปสวนสาธารณะครับ\" twice.", ["He says \"ผมจะไปสวน", "สาธารณะครับ\" twice."]],
];

describe("wrapText of scripts without blanks", () => {
  const words = new Intl.Segmenter(undefined, { granularity: "word" });
  const clusters = new Intl.Segmenter(undefined, { granularity: "grapheme" });
  it.each(WITHOUT_BLANKS)("%s", (_name, width, text, rows) => {
    expect(wrapText(text, width)).toEqual(rows);
    const wordStarts = new Set(Array.from(words.segment(text), (s) => s.index));
    const clusterStarts = new Set(Array.from(clusters.segment(text), (s) => s.index));
    let at = 0;
    for (const row of rows) {
      at = text.indexOf(row, at);
      expect(columnCount(row)).toBeLessThanOrEqual(width);
      expect(clusterStarts.has(at), `row "${row}" starts inside a cluster`).toBe(true);
      expect(row, `row "${row}" starts with a mark or a following vowel`).not.toMatch(/^[\p{M}\u0e30\u0e32\u0e33\u0e45\u0eb0\u0eb2\u0eb3]/u);
      // A row starts at a word unless the word before it was longer than the line.
      if (!wordStarts.has(at)) {
        const word = Array.from(words.segment(text)).find((s) => s.index < at && s.index + s.segment.length > at)!;
        expect(columnCount(word.segment), `"${word.segment}" was cut though it fits a line`).toBeGreaterThan(width);
      }
      at += row.length;
    }
  });
});

describe("word starts of long runs without blanks", () => {
  const THAI = "ผมจะไปเดินเล่นที่สวนสาธารณะใกล้บ้านตอนเย็นครับ";
  it("are the platform's, found window by window", () => {
    const line = THAI.repeat(40);
    const whole = Array.from(new Intl.Segmenter(undefined, { granularity: "word" }).segment(line), (s) => s.index).filter((i) => i > 0);
    expect([...(wordStartsIn(line) ?? [])].sort((a, b) => a - b)).toEqual(whole);
  });

  // A line is segmented at once rather than run by run (a call costs as much as dozens of characters):
  // each run's words must stay those it has alone, whatever stands around it and wherever a window ends.
  it("are each run's own when a line holds many runs among other characters", () => {
    const words = new Intl.Segmenter(undefined, { granularity: "word" });
    const segmentedAlone = (text: string) =>
      Array.from(text.matchAll(/[\u0e00-\u0eff\u1000-\u109f\u1780-\u17ff]+/g)).flatMap((run) =>
        Array.from(words.segment(run[0]), (s) => run.index! + s.index).filter((i) => i > run.index!),
      );
    const parts = ["ผมจะไปเดินเล่น", "ที่สวนสาธารณะ", "ใกล้บ้านตอนเย็นครับ", " ", "  ", "abc", "Hello,", "๑๒๓", "(", ")", "ກິນເຂົ້າ", "ភាសាខ្មែរ", "မြန်မာစာ", "中文", "😀", "é", "-"];
    let seed = 7;
    const pick = () => parts[(seed = (seed * 1103515245 + 12345) & 0x7fffffff) % parts.length]!;
    for (let n = 0; n < 500; n++) {
      const line = Array.from({ length: 1 + (n % 60) }, pick).join("");
      expect([...(wordStartsIn(line) ?? [])].sort((a, b) => a - b), line).toEqual(segmentedAlone(line));
    }
  });

  // A short word's starts are found from the word alone (and kept for the next time it comes): they must
  // be those its line gives it, whatever stands around it, for more distinct words than are kept at once.
  it("of a short word are those its line gives it", async () => {
    await runnerCaughtUp();
    const parts = ["ผมจะไปเดินเล่น", "ที่สวน", "ใกล้บ้าน", "ครับ", "กขค", "abc", ",", "๑๒๓", "(", ")", "ກິນເຂົ້າ", "ភាសា", "မြန်မာ", "中", "😀", "-"];
    let seed = 11;
    const pick = () => parts[(seed = (seed * 1103515245 + 12345) & 0x7fffffff) % parts.length]!;
    for (let n = 0; n < 3000; n++) {
      const line = Array.from({ length: 2 + (n % 30) }, (_, i) => (i % 3 === 2 ? " " : pick())).join("") + String(n);
      const whole = wordStartsIn(line) ?? new Set<number>();
      for (const match of line.matchAll(/[^ ]+/g)) {
        const word = match[0];
        const own = wordStartsInShortWord(word);
        if (own === undefined) continue;
        const fromLine = [...whole].filter((i) => i > match.index! && i < match.index! + word.length).map((i) => i - match.index!);
        expect([...(own ?? [])].sort((a, b) => a - b), word).toEqual(fromLine.sort((a, b) => a - b));
      }
    }
    expect(wordStartsInShortWord("ผมจะไปเดินเล่น".repeat(10))).toBeUndefined();
  });

  // The segmentation's dictionary search over one run of 80 000 characters took minutes; the time limit is
  // only a hang guard far above the second or two this takes.
  it("come in bounded time for a line of 200 000 characters, and so does the cut of a word that long", () => {
    expect(wrapText(THAI.repeat(4300), 35).length).toBeGreaterThan(4000);
    expect(wrapText("กขฃคฅฆงจฉชซฌญฎฏฐฑฒณ".repeat(10_000), 35).every((row) => columnCount(row) <= 35)).toBe(true);
  }, 120_000);
});
