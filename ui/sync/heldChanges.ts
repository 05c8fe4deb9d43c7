/**
 * Whether the website's text already holds every change this computer made since the last text both
 * agreed on, so that taking the website's text undoes nothing done here. "held": merging both sides'
 * changes gives exactly the website's text. "notHeld": the merge gives another text (a change of this
 * computer's is missing there, or was edited there), or the two sides changed one place differently.
 * "unknown": the texts differ too much to compare within the work limit; the caller treats it like
 * "notHeld" and asks.
 *
 * The check is a three-way merge over lines. The agreed text is compared with this computer's text, and
 * this computer's with the website's (so the website's text is read as this computer's with edits, and
 * both sides place a change among equal lines alike); where both keep an agreed line, the three texts
 * are in step. Between such lines, a stretch is settled when this computer left it as agreed (the
 * website's change is taken), or both sides made it the same. Otherwise this computer's stretch must be
 * the agreed stretch with lines added around it that the website's text has around its own version of
 * the stretch (no line removed here among them, none equal to the agreed lines replaced). Anything else
 * is a place where the merge keeps a change of this computer's the website's text lacks, or where both
 * sides changed differently: not held. Repeated lines (cues, "(beat)", blank lines) are no exception: a
 * line written here counts only where the merge puts it, never because an equal line stands elsewhere;
 * and where a removal here and a change there are apart only by lines equal to their own, they are one
 * place, and not held.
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

/** `a[aFrom..aTo)` and `b[bFrom..bTo)` hold the same lines. */
function sameRun(a: Int32Array, aFrom: number, aTo: number, b: Int32Array, bFrom: number, bTo: number): boolean {
  if (aTo - aFrom !== bTo - bFrom) return false;
  for (let i = 0; i < aTo - aFrom; i += 1) if (a[aFrom + i] !== b[bFrom + i]) return false;
  return true;
}

/** A stretch between lines in step: the agreed lines `o`, this computer's `m`, the website's `t`, each from..to. */
interface Stretch {
  oFrom: number;
  oTo: number;
  mFrom: number;
  mTo: number;
  tFrom: number;
  tTo: number;
}

/** Marks by line number; each use takes a new mark, so the table is never cleared. */
interface Marker {
  marks: Int32Array;
  count: number;
}

/**
 * Whether the merge's choice for one stretch is the website's stretch. `removedHere` marks the lines
 * this computer removed (by line number).
 */
function stretchHeld(b: Int32Array, m: Int32Array, t: Int32Array, s: Stretch, removedHere: Uint8Array, marker: Marker): boolean {
  // Left as agreed here, or made the same on both sides.
  if (sameRun(m, s.mFrom, s.mTo, b, s.oFrom, s.oTo) || sameRun(m, s.mFrom, s.mTo, t, s.tFrom, s.tTo)) return true;
  // Lines both sides put at the start and at the end of the stretch are this computer's additions the
  // website's text holds; what is left of this computer's stretch must be the agreed one, untouched.
  let mStart = s.mFrom;
  let tStart = s.tFrom;
  while (mStart < s.mTo && tStart < s.tTo && m[mStart] === t[tStart]) (mStart += 1), (tStart += 1);
  let mEnd = s.mTo;
  let tEnd = s.tTo;
  while (mEnd > mStart && tEnd > tStart && m[mEnd - 1] === t[tEnd - 1]) (mEnd -= 1), (tEnd -= 1);
  if (!sameRun(m, mStart, mEnd, b, s.oFrom, s.oTo)) return false;
  // Among this computer's additions, the website's text may not bring back a line removed here: it may
  // be the other computer's older copy of it.
  for (let j = tStart; j < tEnd; j += 1) if (removedHere[t[j]]) return false;
  // Nor may the agreed lines it replaced equal a line added here: among equal lines, the one it replaced
  // may be the one added here.
  const mark = ++marker.count;
  for (let j = s.mFrom; j < mStart; j += 1) marker.marks[m[j]] = mark;
  for (let j = mEnd; j < s.mTo; j += 1) marker.marks[m[j]] = mark;
  for (let x = s.oFrom; x < s.oTo; x += 1) if (marker.marks[b[x]] === mark) return false;
  return true;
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

  // The walk below passes over each line of the three texts a bounded number of times: the tables, the
  // search for the next line in step, the comparisons and marks of a stretch (a few passes over its
  // lines), and the looks over the lines in step on each side of a change (each such line is looked at
  // from the change before it and the one after it, once from each).
  budget.left -= 8 * b.length + 6 * m.length + 6 * t.length + 4;
  if (budget.left < 0) return "unknown";

  // An agreed line is in the website's text where this computer's copy of it is: the website's text is
  // read as this computer's with edits, so both sides place a change among equal lines alike.
  const baseTheirs = new Int32Array(b.length);
  for (let i = 0; i < b.length; i += 1) baseTheirs[i] = baseMine.aToB[i] < 0 ? -1 : mineTheirs.aToB[baseMine.aToB[i]];
  // Tables by line number: numbers stay below the three texts' length.
  const removedHere = new Uint8Array(b.length + m.length + t.length);
  for (let i = 0; i < b.length; i += 1) if (baseMine.aToB[i] < 0) removedHere[b[i]] = 1;
  const marker: Marker = { marks: new Int32Array(b.length + m.length + t.length), count: 0 };
  const marks = marker.marks;
  const inStep = (x: number) => baseMine.aToB[x] >= 0 && baseTheirs[x] >= 0;

  // Among equal lines a change could as well have been found a line further: where this computer
  // removed lines, and where the website's text changed lines this computer did not change alike, each
  // change reaches over the lines in step next to it that equal one of its own lines. A removal and a
  // change of the website's that reach each other are in one place, and the merge could not tell
  // whether the website's text is the other computer's edit of the lines removed here.
  let removalReach = -1; // the end of the last removal's reach (the first line in step past it)
  let theirsReach = -1; // the same for the last change of the website's
  let i = 0;
  let j = 0;
  let k = 0;
  let previousEnd = 0;
  while (i < b.length || j < m.length || k < t.length) {
    if (i < b.length && baseMine.aToB[i] === j && baseTheirs[i] === k) {
      i += 1;
      j += 1;
      k += 1;
      continue;
    }
    // The next agreed line both sides keep ends the stretch (none: the stretch runs to the ends).
    let next = i;
    while (next < b.length && !inStep(next)) next += 1;
    const stretch: Stretch = {
      oFrom: i,
      oTo: next,
      mFrom: j,
      mTo: next < b.length ? baseMine.aToB[next] : m.length,
      tFrom: k,
      tTo: next < b.length ? baseTheirs[next] : t.length,
    };
    if (!stretchHeld(b, m, t, stretch, removedHere, marker)) return "notHeld";

    const mark = ++marker.count;
    let removed = false;
    for (let x = stretch.oFrom; x < stretch.oTo; x += 1) {
      if (baseMine.aToB[x] < 0) {
        marks[b[x]] = mark;
        removed = true;
      }
    }
    // A change the website's text made that this computer did not make alike.
    const theirsChanged =
      !sameRun(t, stretch.tFrom, stretch.tTo, b, stretch.oFrom, stretch.oTo) && !sameRun(t, stretch.tFrom, stretch.tTo, m, stretch.mFrom, stretch.mTo);
    if (theirsChanged) {
      for (let x = stretch.oFrom; x < stretch.oTo; x += 1) marks[b[x]] = mark;
      for (let x = stretch.tFrom; x < stretch.tTo; x += 1) marks[t[x]] = mark;
    }
    if (removed || theirsChanged) {
      // Back over the equal lines in step before it, and on over those after it.
      let back = stretch.oFrom;
      while (back > previousEnd && marks[b[back - 1]] === mark) back -= 1;
      let on = next;
      while (on < b.length && inStep(on) && marks[b[on]] === mark) on += 1;
      if (removed && back <= theirsReach) return "notHeld";
      if (theirsChanged && back <= removalReach) return "notHeld";
      if (removed) removalReach = on;
      if (theirsChanged) theirsReach = on;
    }
    previousEnd = next;
    i = next;
    j = stretch.mTo;
    k = stretch.tTo;
  }
  return "held";
}
