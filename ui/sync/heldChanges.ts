/**
 * Whether the website's text already holds every change this computer made since the last text both
 * agreed on: applying this computer's changes (base → mine) onto the website's text would change nothing.
 * "held": nothing of this computer's would be lost by taking the website's text. "notHeld": some change of
 * this computer's is missing there (never arrived, or undone since). "unknown": the texts differ too much
 * to tell within the work limit; the caller treats it like "notHeld" and asks.
 *
 * The check works on lines. The base is cut into regions at the lines both sides kept; in a region only
 * this computer changed, its change is missing from the website's text; in a region both changed, every
 * line this computer added must still be there, and no line it removed may have come back.
 */
export type Held = "held" | "notHeld" | "unknown";

/**
 * The most steps the line comparisons may take together, beyond the linear trimming of equal starts and
 * ends and `HELD_STEPS_PER_LINE` steps for each line of the three texts: the cost stays linear in the text.
 * Far above what an evening's writing on two computers needs; past it the writer is asked.
 */
export const HELD_WORK_LIMIT = 2_000_000;
export const HELD_STEPS_PER_LINE = 8;

const splitLines = (text: string): string[] => text.split(/\r\n|\r|\n/);

/** Each distinct line becomes a small number, so comparing lines costs one step. */
function intern(texts: string[][]): Int32Array[] {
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
 * A shortest line diff (Myers' O(ND) method) of `a` against `b`, after taking equal starts and ends off
 * (linear, not counted). Null when the budget runs out.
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
      const from = x;
      while (x < n && y < m && a[start + x] === b[start + y]) x += 1, (y += 1);
      budget.left -= x - from;
      v[offset + k] = x;
      if (x >= n && y >= m) {
        found = d;
        break;
      }
    }
    if (budget.left < 0) return null;
    trace.push(v.slice(offset - d, offset + d + 1));
  }

  // Walk back from the end through the kept reaches, marking the lines both sides share.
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
  return { aToB, bToA };
}

const same = (a: Int32Array, b: Int32Array) => a.length === b.length && a.every((item, i) => item === b[i]);

export function changesHeld(base: string, mine: string, theirs: string, limit = HELD_WORK_LIMIT): Held {
  if (mine === base || mine === theirs) return "held";
  const [b, m, t] = intern([splitLines(base), splitLines(mine), splitLines(theirs)]);
  const budget: Budget = { left: limit + HELD_STEPS_PER_LINE * (b.length + m.length + t.length) };
  const baseMine = align(b, m, budget);
  const baseTheirs = baseMine && align(b, t, budget);
  if (!baseMine || !baseTheirs) return "unknown";

  // Regions lie between base lines both sides kept; the ends count as kept.
  let from = -1;
  for (let i = 0; i <= b.length; i += 1) {
    const edge = i === b.length;
    if (!edge && (baseMine.aToB[i] < 0 || baseTheirs.aToB[i] < 0)) continue;
    const mineLo = from < 0 ? 0 : baseMine.aToB[from] + 1;
    const theirsLo = from < 0 ? 0 : baseTheirs.aToB[from] + 1;
    const mineHi = edge ? m.length : baseMine.aToB[i];
    const theirsHi = edge ? t.length : baseTheirs.aToB[i];
    if (mineLo === mineHi && theirsLo === theirsHi && from + 1 === i) {
      from = i;
      continue;
    }
    const held = regionHeld(b.subarray(from + 1, i), m.subarray(mineLo, mineHi), t.subarray(theirsLo, theirsHi), budget);
    if (held !== "held") return held;
    from = i;
  }
  return "held";
}

/** One region: this computer's lines `mine` in place of `base`, the website's `theirs`. */
function regionHeld(base: Int32Array, mine: Int32Array, theirs: Int32Array, budget: Budget): Held {
  if (same(mine, base) || same(mine, theirs)) return "held";
  if (same(theirs, base)) return "notHeld";
  const baseMine = align(base, mine, budget);
  const mineTheirs = baseMine && align(mine, theirs, budget);
  if (!baseMine || !mineTheirs) return "unknown";
  for (let j = 0; j < mine.length; j += 1) {
    if (baseMine.bToA[j] < 0 && mineTheirs.aToB[j] < 0) return "notHeld";
  }
  const removed = new Set<number>();
  for (let i = 0; i < base.length; i += 1) if (baseMine.aToB[i] < 0) removed.add(base[i]);
  for (let j = 0; j < theirs.length; j += 1) {
    if (mineTheirs.bToA[j] < 0 && removed.has(theirs[j])) return "notHeld";
  }
  return "held";
}
