/**
 * Whether the website's text already holds every change this computer made since the last text both
 * agreed on, as it was made, so that taking the website's text undoes nothing done here. "held": nothing
 * of this computer's would be lost by taking it. "notHeld": some change of this computer's is missing
 * there, was edited there, or cannot be told from an edit there of the older text. "unknown": the texts
 * differ too much to tell within the work limit; the caller treats it like "notHeld" and asks.
 *
 * The check works on lines. The changes made here (the agreed text against this computer's) and the
 * changes made there (this computer's text against the website's) are both placed on this computer's
 * lines, each widened over the equal lines beside it (among equal lines it could be at any of them); a
 * change here and a change there that overlap or touch are in the same place. Held needs:
 * - every line this computer wrote is in the website's text;
 * - where this computer removed lines (a moved line is removed where it was), the website's text changed
 *   nothing in the same place: there, the website's text may just as well be the other computer's edit
 *   of the lines removed here, and taking it would bring them back;
 * - in the same place as a change made here, no line removed here comes back, and no line like one
 *   written here goes (among equal lines, it may be the one written here).
 * So the website's text is taken quietly when it is this computer's text with edits elsewhere (a push
 * stored late, then edited on another computer), and asked about when both sides changed one place and
 * this side took lines out there.
 */
export type Held = "held" | "notHeld" | "unknown";

/**
 * The most steps one check may take: `HELD_WORK_LIMIT` plus `HELD_STEPS_PER_LINE` for each line of the
 * three texts. Every step is counted: each line the comparisons pass over (equal starts and ends
 * included), each round of the comparisons, and each line of the passes over their results; the cost
 * stays linear in the text. Far above what an evening's writing on two computers needs; past it the
 * writer is asked.
 */
export const HELD_WORK_LIMIT = 2_000_000;
export const HELD_STEPS_PER_LINE = 16;

const splitLines = (text: string): string[] => text.split(/\r\n|\r|\n/);

/** Each distinct line becomes a small number (below the count of distinct lines), so comparing lines costs one step. */
export function intern(texts: string[][]): Int32Array[] {
  const ids = new Map<string, number>();
  return texts.map((lines) => Int32Array.from(lines, (line) => {
    let id = ids.get(line);
    if (id === undefined) {
      id = ids.size;
      ids.set(line, id);
    }
    return id;
  }));
}

export interface Budget {
  left: number;
}

/** For each item of `a`, the index of the item of `b` it is kept as (or -1), and the same from `b`'s side. */
interface Alignment {
  aToB: Int32Array;
  bToA: Int32Array;
}

/**
 * A shortest line diff (Myers' O(ND) method) of `a` against `b`, after taking equal starts and ends off.
 * Every line passed over and every round costs a step; null as soon as the budget runs out.
 */
export function align(a: Int32Array, b: Int32Array, budget: Budget): Alignment | null {
  const aToB = new Int32Array(a.length).fill(-1);
  const bToA = new Int32Array(b.length).fill(-1);
  const keep = (i: number, j: number) => {
    aToB[i] = j;
    bToA[j] = i;
  };
  let start = 0;
  while (start < a.length && start < b.length && a[start] === b[start]) keep(start, start), (start += 1);
  let aEnd = a.length;
  let bEnd = b.length;
  while (aEnd > start && bEnd > start && a[aEnd - 1] === b[bEnd - 1]) keep((aEnd -= 1), (bEnd -= 1));
  budget.left -= a.length - aEnd + start;
  if (budget.left < 0) return null;
  const n = aEnd - start;
  const m = bEnd - start;
  if (n === 0 || m === 0) return { aToB, bToA };

  const max = n + m;
  const offset = max + 1;
  const v = new Int32Array(2 * max + 3);
  // The furthest reach on each diagonal after each number of edits, kept for walking back.
  const trace: Int32Array[] = [];
  let found = -1;
  for (let d = 0; d <= max && found < 0; d += 1) {
    budget.left -= d + 1;
    if (budget.left < 0) return null;
    for (let k = -d; k <= d; k += 2) {
      let x = k === -d || (k !== d && v[offset + k - 1] < v[offset + k + 1]) ? v[offset + k + 1] : v[offset + k - 1] + 1;
      let y = x - k;
      while (x < n && y < m && a[start + x] === b[start + y]) {
        if ((budget.left -= 1) < 0) return null;
        x += 1;
        y += 1;
      }
      v[offset + k] = x;
      if (x >= n && y >= m) {
        found = d;
        break;
      }
    }
    trace.push(v.slice(offset - d, offset + d + 1));
  }

  // Walk back from the end through the kept reaches, marking the lines both sides share.
  budget.left -= n + m;
  if (budget.left < 0) return null;
  let x = n;
  let y = m;
  for (let d = found; d > 0; d -= 1) {
    const prev = trace[d - 1];
    const at = (k: number) => prev[k + d - 1];
    const k = x - y;
    const down = k === -d || (k !== d && at(k - 1) < at(k + 1));
    const prevK = down ? k + 1 : k - 1;
    const prevX = at(prevK);
    const prevY = prevX - prevK;
    // The edit reached (midX, midY); the equal lines after it, up to (x, y), are shared.
    const midX = down ? prevX : prevX + 1;
    const midY = down ? prevY + 1 : prevY;
    while (x > midX && y > midY) {
      x -= 1;
      y -= 1;
      keep(start + x, start + y);
    }
    x = prevX;
    y = prevY;
  }
  while (x > 0 && y > 0) {
    x -= 1;
    y -= 1;
    keep(start + x, start + y);
  }
  budget.left -= a.length + b.length;
  if (budget.left < 0) return null;
  slideDown(a, b, aToB, bToA);
  return { aToB, bToA };
}

/**
 * Moves each run of lines only one side has as far down as equal lines let it ("x" added to "x x" is
 * the last "x"), so that two comparisons against one text place a change among repeated lines alike,
 * whichever end they found it from. One pass: every line is passed over once.
 */
function slideDown(a: Int32Array, b: Int32Array, aToB: Int32Array, bToA: Int32Array): void {
  let i = 0;
  let j = 0;
  while (i < a.length || j < b.length) {
    if (i < a.length && j < b.length && aToB[i] === j) {
      i += 1;
      j += 1;
      continue;
    }
    let iEnd = i;
    while (iEnd < a.length && aToB[iEnd] < 0) iEnd += 1;
    let jEnd = j;
    while (jEnd < b.length && bToA[jEnd] < 0) jEnd += 1;
    if (jEnd === j) {
      // Only `a` has a[i..iEnd): while its first line equals the kept line after it, the kept pairing moves up.
      while (iEnd < a.length && j < b.length && aToB[iEnd] === j && a[i] === a[iEnd]) {
        aToB[i] = j;
        bToA[j] = i;
        aToB[iEnd] = -1;
        i += 1;
        j += 1;
        iEnd += 1;
        while (iEnd < a.length && aToB[iEnd] < 0) iEnd += 1;
      }
      jEnd = j;
    } else if (iEnd === i) {
      while (jEnd < b.length && i < a.length && bToA[jEnd] === i && b[j] === b[jEnd]) {
        bToA[j] = i;
        aToB[i] = j;
        bToA[jEnd] = -1;
        i += 1;
        j += 1;
        jEnd += 1;
        while (jEnd < b.length && bToA[jEnd] < 0) jEnd += 1;
      }
      iEnd = i;
    }
    i = iEnd;
    j = jEnd;
  }
}

/**
 * A run of lines one side changed, between lines the two sides share. `lo`..`hi` is its place in the
 * middle text (this computer's), widened over the kept lines next to it that equal one of its own lines:
 * among equal lines, the change could as well have been found there.
 */
interface Change {
  lo: number;
  hi: number;
  /** The lines the change left out of the earlier text, `from`..`to` there (none: a pure insertion). */
  from: number;
  to: number;
  /** The lines the change put into the later text, `newLo`..`newHi` there. */
  newLo: number;
  newHi: number;
}

/**
 * The changes that turn `a` into `b`, in order, placed on `a`'s lines (`onA`) or `b`'s. `seen` has room
 * for every line number and holds marks up to `marked` from earlier calls. At most 2 steps per line of
 * each text, and 2 per line of the text placed on.
 */
function changes(a: Int32Array, b: Int32Array, alignment: Alignment, onA: boolean, seen: Int32Array, marked: number): Change[] {
  const { aToB, bToA } = alignment;
  const [middle, kept] = onA ? [a, aToB] : [b, bToA];
  const found: Change[] = [];
  let i = 0;
  let j = 0;
  while (i < a.length || j < b.length) {
    if (i < a.length && j < b.length && aToB[i] === j) {
      i += 1;
      j += 1;
      continue;
    }
    const from = i;
    const newLo = j;
    while (i < a.length && aToB[i] < 0) i += 1;
    while (j < b.length && bToA[j] < 0) j += 1;
    const mark = marked + found.length + 1;
    for (let x = from; x < i; x += 1) seen[a[x]] = mark;
    for (let y = newLo; y < j; y += 1) seen[b[y]] = mark;
    let lo = onA ? from : newLo;
    let hi = onA ? i : j;
    while (lo > 0 && kept[lo - 1] >= 0 && seen[middle[lo - 1]] === mark) lo -= 1;
    while (hi < middle.length && kept[hi] >= 0 && seen[middle[hi]] === mark) hi += 1;
    found.push({ lo, hi, from, to: i, newLo, newHi: j });
  }
  return found;
}

export function changesHeld(base: string, mine: string, theirs: string, limit = HELD_WORK_LIMIT): Held {
  if (mine === base || mine === theirs) return "held";
  const [b, m, t] = intern([splitLines(base), splitLines(mine), splitLines(theirs)]);
  const budget: Budget = { left: limit + HELD_STEPS_PER_LINE * (b.length + m.length + t.length) };
  return heldWithin(b, m, t, budget);
}

/** The check on interned lines, every step charged to `budget` (exported for the work count in the tests). */
export function heldWithin(b: Int32Array, m: Int32Array, t: Int32Array, budget: Budget): Held {
  const baseMine = align(b, m, budget);
  const mineTheirs = baseMine && align(m, t, budget);
  if (!baseMine || !mineTheirs) return "unknown";

  // The passes below over the comparisons' results, their tables included: at most 6b + 17m + 6t + 4 steps.
  budget.left -= 6 * b.length + 17 * m.length + 6 * t.length + 4;
  if (budget.left < 0) return "unknown";

  // Every line written here is still in the website's text. (Tables by line number: numbers stay below
  // the three texts' length.)
  const writtenHere = new Uint8Array(b.length + m.length + t.length);
  for (let j = 0; j < m.length; j += 1) {
    if (baseMine.bToA[j] >= 0) continue;
    if (mineTheirs.aToB[j] < 0) return "notHeld";
    writtenHere[m[j]] = 1;
  }

  // The changes made here and there, both placed on this computer's lines.
  const seen = new Int32Array(b.length + m.length + t.length);
  const here = changes(b, m, baseMine, false, seen, 0);
  const there = changes(m, t, mineTheirs, true, seen, here.length);
  // The lines removed here, by their number.
  const removedHere = new Uint8Array(b.length + m.length + t.length);
  for (let i = 0; i < b.length; i += 1) if (baseMine.aToB[i] < 0) removedHere[b[i]] = 1;

  // Both lists run in order of where their changes start and end, and a change reaches over no more than
  // the kept lines up to its neighbours, so one pass meets every pair in the same place (at most 4m + 4),
  // and each change made there is looked through once.
  let k = 0;
  let lookedThrough = -1;
  for (const change of here) {
    while (k < there.length && there[k].hi < change.lo) k += 1;
    for (let l = k; l < there.length && there[l].lo <= change.hi; l += 1) {
      // This computer took lines out (or moved them away) where the website's text changed too: the
      // website's text may be the other computer's edit of the lines removed here.
      if (change.to > change.from) return "notHeld";
      if (l <= lookedThrough) continue;
      lookedThrough = l;
      // No line removed here may come back in the same place as a change made here.
      for (let j = there[l].newLo; j < there[l].newHi; j += 1) if (removedHere[t[j]]) return "notHeld";
      // Nor may a line like one written here go there: among equal lines, that may be the one written here.
      for (let j = there[l].from; j < there[l].to; j += 1) if (writtenHere[m[j]]) return "notHeld";
    }
  }
  return "held";
}
