/**
 * Where a line of script may break between two characters that are not blanks, as the editor's web engine
 * breaks them (WebKitGTK, `white-space: pre-wrap`): after a hyphen, before and after a dash, after an en
 * dash or an ellipsis, so that a wrapped line breaks on the page where the writer saw it break. Screenplays
 * commonly break after hyphens and dashes too. Pairs the engine breaks that script text hardly ever holds
 * are left whole: a mark such as "!", "/", "}" or "|" directly before an accented letter, a currency sign or
 * an inverted mark, and a currency sign before a bracket.
 *
 * Text of ideographs, kana and hangul breaks between any two characters, as the engine breaks it, except
 * before closing brackets, closing punctuation, small kana and the prolonged sound mark, and after opening
 * brackets; a zero-width space is a place to break after.
 *
 * Thai, Lao, Khmer and Myanmar are written without blanks between words: they break between the words the
 * platform's word segmentation finds (`Intl.Segmenter`, the dictionaries the engine breaks them with too).
 */
import { columnCount, columnsOfCodePoint } from "./columns";

const HYPHEN = 0x2d;
const QUESTION = 0x3f;
const BAR = 0x7c;

/** Dashes the engine breaks before and after ("—", "⸺", "⸻"), but never between two of them. */
const DASHES = new Set([0x2014, 0x2e3a, 0x2e3b]);
/** Breaks after, never before: hyphen "‐", figure dash "‒", en dash "–", ellipsis "…". */
const BREAK_AFTER = new Set([0x2010, 0x2012, 0x2013, 0x2026]);
/** Non-breaking: the no-break space, figure space, narrow no-break space, non-breaking hyphen, word joiner. */
const GLUE = new Set([0xa0, 0x2007, 0x202f, 0x2011, 0x2060, 0xfeff]);
/** Opening brackets and inverted marks: nothing breaks after them. */
const OPENING = new Set([0x28, 0x5b, 0x7b, 0xbf, 0xa1]);
/** Quotation marks: nothing breaks before or after them. */
const QUOTES = new Set([0x22, 0x27, 0x2018, 0x2019, 0x201c, 0x201d, 0xab, 0xbb]);
/** Closing brackets and punctuation that stays on the line before it. */
const CLOSING = new Set([0x29, 0x5d, 0x7d, 0x21, QUESTION, 0x2c, 0x2e, 0x3b, 0x3a, 0x2f]);

/** Whether nothing may break just before `c` after a dash, an en dash or an ellipsis. */
function staysWithBefore(c: number): boolean {
  return CLOSING.has(c) || QUOTES.has(c) || c === HYPHEN || c === BAR || BREAK_AFTER.has(c) || GLUE.has(c) || DASHES.has(c);
}

/** Punctuation and symbols after which an opening bracket or "<" starts a new piece: "(beat)(pause)". */
const BEFORE_OPENING = new Set([..."!,.;:)]}*&+=%#>~|\\\""].map((c) => c.codePointAt(0)!));
const OPENS = new Set([0x28, 0x5b, 0x7b, 0x3c]);

/** East Asian characters that nothing may break before: closing brackets and punctuation, iteration marks, small kana. */
const CJK_NO_BREAK_BEFORE = new Set(
  [
    ..."、。〃〆々〉》」』】〕〗〙〛〜〞〟〻ゝゞ゠・ヽヾーぁぃぅぇぉっゃゅょゎゕゖァィゥェォッャュョヮヵヶ",
    ..."ㇰㇱㇲㇳㇴㇵㇶㇷㇸㇹㇺㇻㇼㇽㇾㇿ！），．：；？］｝｠｡｣､･ｰｧｨｩｪｫｬｭｮｯ％￠",
    ..."\u3000\u3005\u303b\u309b\u309c\ufe10\ufe11\ufe12\ufe13\ufe14\ufe15\ufe16\ufe50\ufe51\ufe52\ufe54\ufe55\ufe56\ufe57",
  ].map((c) => c.codePointAt(0)!),
);
/** East Asian opening brackets and signs that nothing may break after. */
const CJK_NO_BREAK_AFTER = new Set([..."〈《「『【〔〖〘〚〝（［｛｟｢＄￡￥"].map((c) => c.codePointAt(0)!));

/** Ideographs, kana, hangul, fullwidth forms and East Asian punctuation: the characters that break one by one. */
function isEastAsian(c: number): boolean {
  return (
    (c >= 0x2e80 && c <= 0x9fff) ||
    (c >= 0xa000 && c <= 0xa4cf) ||
    (c >= 0xac00 && c <= 0xd7a3) ||
    (c >= 0xf900 && c <= 0xfaff) ||
    (c >= 0xfe10 && c <= 0xfe6f) ||
    (c >= 0xff00 && c <= 0xffef) ||
    (c >= 0x1b000 && c <= 0x1b2ff) ||
    (c >= 0x20000 && c <= 0x3fffd)
  );
}

const ZERO_WIDTH_SPACE = 0x200b;

/**
 * Characters a break is decided across rather than at: combining marks, variation selectors, joiners and
 * the bidirectional marks stay with the character before them, and the break is decided after that one.
 */
const PASSES_THROUGH = /[\p{Mn}\p{Me}\u200c-\u200f\u202a-\u202e\u2066-\u2069]/u;
// Characters of the first plane met so far: 1 passes through, 2 does not, 0 not yet known.
const knownPassing = new Uint8Array(0x10000);
export function passesThroughBreaks(c: number): boolean {
  if (c < 0x300) return false;
  if (c > 0xffff) return PASSES_THROUGH.test(String.fromCodePoint(c));
  let known = knownPassing[c]!;
  if (known === 0) knownPassing[c] = known = PASSES_THROUGH.test(String.fromCodePoint(c)) ? 1 : 2;
  return known === 1;
}

const isLatinLetter = (c: number) => c >= 0xc0 && c <= 0x24f && c !== 0xd7 && c !== 0xf7;

/** Whether the line may break between the characters `before` and `after` (code points, neither a blank). */
export function mayBreakBetween(before: number, after: number): boolean {
  if (after === ZERO_WIDTH_SPACE || passesThroughBreaks(after)) return false;
  if (before === ZERO_WIDTH_SPACE) return true;
  if (isEastAsian(before) || isEastAsian(after)) return eastAsianBreak(before, after);
  if (GLUE.has(after)) return before === HYPHEN || (BREAK_AFTER.has(before) && before !== 0x2026);
  if (OPENS.has(after) && BEFORE_OPENING.has(before)) return true;
  if (GLUE.has(before) || OPENING.has(before) || QUOTES.has(before)) return false;
  if (DASHES.has(after)) return !DASHES.has(before);
  if (before === HYPHEN) {
    // A hyphen breaks before any character of plain ASCII but the full stop and the comma; of the rest,
    // not before an accented Latin letter, a quotation mark, another dash or the middle dot.
    if (after < 0x80) return after !== 0x2c && after !== 0x2e;
    return !(isLatinLetter(after) || QUOTES.has(after) || BREAK_AFTER.has(after) || after === 0xb7);
  }
  if (DASHES.has(before) || BREAK_AFTER.has(before)) return !staysWithBefore(after);
  if (before === QUESTION) return after === HYPHEN || after === BAR || !staysWithBefore(after);
  return false;
}

// What may stand on either side of a break between East Asian characters, each tested once.
const NO_BREAK_BEFORE_EAST_ASIAN = new Set([...CJK_NO_BREAK_BEFORE, ...CLOSING, ...QUOTES, ...GLUE, HYPHEN, BAR, ...BREAK_AFTER]);
const NO_BREAK_AFTER_EAST_ASIAN = new Set([...CJK_NO_BREAK_AFTER, ...OPENING, ...QUOTES, ...GLUE]);

/** Between two characters one of which is East Asian: anywhere but before closing and after opening marks. */
function eastAsianBreak(before: number, after: number): boolean {
  return !NO_BREAK_BEFORE_EAST_ASIAN.has(after) && !NO_BREAK_AFTER_EAST_ASIAN.has(before);
}

/** Runs of the scripts written without blanks between words: Thai, Lao, Myanmar (and its extensions), Khmer. */
const UNSPACED_RUN = /[\u0e00-\u0eff\u1000-\u109f\u1780-\u17ff\u19e0-\u19ff\ua9e0-\ua9ff\uaa60-\uaa7f]+/g;

let words: Intl.Segmenter | null = null;
let graphemes: Intl.Segmenter | null = null;

// The longest stretch given to the segmentation at once: its dictionary search over one long run costs far
// more than in proportion to the run, so a run is segmented window by window.
const WINDOW = 256;

/**
 * The offsets in `text` where a word of Thai, Lao, Khmer or Myanmar starts inside a run of those scripts
 * (not at the run's start, where the characters around it decide); null when the text has none. The text
 * from the first such run to the last is segmented at once, a window at a time (a call of the segmentation
 * costs as much as segmenting dozens of characters, and a script's lines hold many short runs between
 * blanks): each window's last word may go on past it, so the next window starts at that word (a window
 * that is one word goes on from its end, with no break there). The dictionary search stays inside each run,
 * which other characters end, so a run's words are the same as when it is segmented alone.
 */
export function wordStartsIn(text: string): Set<number> | null {
  const runs: number[] = []; // start and end of each run, in order
  UNSPACED_RUN.lastIndex = 0;
  for (let run = UNSPACED_RUN.exec(text); run !== null; run = UNSPACED_RUN.exec(text)) runs.push(run.index, run.index + run[0].length);
  if (runs.length === 0) return null;
  words ??= new Intl.Segmenter(undefined, { granularity: "word" });
  let starts: Set<number> | null = null;
  // The run the offsets have reached: they only grow, window after window.
  let k = 0;
  const end = runs[runs.length - 1]!;
  for (let from = runs[0]!; from < end; ) {
    let to = Math.min(end, from + WINDOW);
    if (to < end) {
      // A window that would end inside a run ends before it, unless the run began in its first half: only
      // a long run is cut, and segmented again from its window's last word.
      let j = k;
      while (runs[j + 1]! <= to) j += 2;
      if (runs[j]! < to && runs[j]! > from + WINDOW / 2) to = runs[j]!;
      // A window never ends between the two halves of a surrogate pair.
      else if (text.charCodeAt(to) >= 0xdc00 && text.charCodeAt(to) <= 0xdfff) to -= 1;
    }
    let last = 0;
    for (const { index } of words.segment(text.slice(from, to))) {
      if (index === 0) continue;
      last = index;
      const at = from + index;
      while (runs[k + 1]! <= at) k += 2;
      if (at > runs[k]!) (starts ??= new Set()).add(at);
    }
    if (to === end) break;
    // The window's last word is segmented again with what follows it.
    from = last > 0 ? from + last : to;
  }
  return starts;
}

// A word no longer than this has no run long enough for a window to cut (half a window): its runs'
// words come the same from the word alone as from its line.
const SHORT_WORD = WINDOW / 4;
// Word starts of short words met lately: a script repeats its words thousands of times, and a call of
// the segmentation costs as much as dozens of characters. Emptied when full, so it stays small.
const startsOfShortWords = new Map<string, Set<number> | null>();
const SHORT_WORDS_KEPT = 2048;

/**
 * As `wordStartsIn`, for one word of a line (no blank in it) rather than the whole line: the offsets in
 * the word (a set shared between calls, never to be changed), null when it has none; undefined for a word
 * too long to be segmented apart from its line.
 */
export function wordStartsInShortWord(word: string): Set<number> | null | undefined {
  if (word.length > SHORT_WORD) return undefined;
  let starts = startsOfShortWords.get(word);
  if (starts === undefined) {
    if (startsOfShortWords.size >= SHORT_WORDS_KEPT) startsOfShortWords.clear();
    startsOfShortWords.set(word, (starts = wordStartsIn(word)));
  }
  return starts;
}

// Thai and Lao vowels written after their consonant that grapheme clusters leave as clusters of their own
// (sara a, sara aa, sara am, lakkhangyao): a line never starts with one either.
const FOLLOWING_VOWEL = /^[\u0e30\u0e32\u0e33\u0e45\u0eb0\u0eb2\u0eb3]/;
// A word of the page font's own letters, walked by code point: its marks take no cells and so never start
// a piece, which is where its grapheme clusters begin anyway.
const LATIN_ONLY = /^[\0-\u02ff]*$/;

/**
 * The places a word too long for its line may be cut, each with the cells up to the next: grapheme
 * clusters (`Intl.Segmenter`), so that no line starts with a mark, a vowel sign or the second half of a
 * cluster; a following Thai or Lao vowel stays with the cluster before it.
 */
export function* cutUnitsOf(word: string): Generator<[at: number, cells: number]> {
  if (LATIN_ONLY.test(word)) {
    for (let i = 0; i < word.length; ) {
      const c = word.codePointAt(i)!;
      yield [i, columnsOfCodePoint(c)];
      i += c > 0xffff ? 2 : 1;
    }
    return;
  }
  graphemes ??= new Intl.Segmenter(undefined, { granularity: "grapheme" });
  let open: [number, number] | null = null;
  // Window by window, as the word starts are found: a window's last cluster may go on past it, so the
  // next window starts at that cluster.
  for (let from = 0; from < word.length; ) {
    let to = Math.min(word.length, from + WINDOW);
    if (to < word.length && word.charCodeAt(to) >= 0xdc00 && word.charCodeAt(to) <= 0xdfff) to -= 1;
    const clusters = Array.from(graphemes.segment(word.slice(from, to)));
    const whole = to === word.length || clusters.length === 1 ? clusters.length : clusters.length - 1;
    for (let i = 0; i < whole; i++) {
      const { segment, index } = clusters[i]!;
      if (open !== null && !FOLLOWING_VOWEL.test(segment)) {
        yield open;
        open = null;
      }
      if (open === null) open = [from + index, columnCount(segment)];
      else open[1] += columnCount(segment);
    }
    from = whole === clusters.length ? to : from + clusters[whole]!.index;
  }
  if (open !== null) yield open;
}
