/** Where the spark sits on the fuse: the cord's cubic curve measured by arc length, from the bomb outwards. */

export const FUSE_PATH = "M43 8 C35 -1 21 22 4 9";
const P0 = [43, 8];
const P1 = [35, -1];
const P2 = [21, 22];
const P3 = [4, 9];
const SAMPLES = 96;

interface FusePoint {
  x: number;
  y: number;
  /** Running length along the cord up to this point. */
  sum: number;
}

function curvePoint(t: number): [number, number] {
  const u = 1 - t;
  const a = u * u * u;
  const b = 3 * u * u * t;
  const c = 3 * u * t * t;
  const d = t * t * t;
  return [a * P0[0] + b * P1[0] + c * P2[0] + d * P3[0], a * P0[1] + b * P1[1] + c * P2[1] + d * P3[1]];
}

function lengthTable(): FusePoint[] {
  const table: FusePoint[] = [];
  let sum = 0;
  for (let i = 0; i <= SAMPLES; i++) {
    const [x, y] = curvePoint(i / SAMPLES);
    if (i > 0) sum += Math.hypot(x - table[i - 1].x, y - table[i - 1].y);
    table.push({ x, y, sum });
  }
  return table;
}

const TABLE = lengthTable();

/** The cord's whole length. */
export const FUSE_LENGTH = TABLE[TABLE.length - 1].sum;

/** The point on the cord with the fraction `r` of it still to burn. */
export function fusePoint(r: number): { x: number; y: number } {
  const e = Math.min(1, Math.max(0, r)) * FUSE_LENGTH;
  let lo = 0;
  let hi = TABLE.length - 1;
  while (hi - lo > 1) {
    const mid = (lo + hi) >> 1;
    if (TABLE[mid].sum < e) lo = mid;
    else hi = mid;
  }
  const a = TABLE[lo];
  const b = TABLE[hi];
  const span = b.sum - a.sum;
  if (span === 0) return { x: a.x, y: a.y };
  const k = (e - a.sum) / span;
  return { x: a.x + (b.x - a.x) * k, y: a.y + (b.y - a.y) * k };
}

export const sparkTransform = (r: number): string => {
  const { x, y } = fusePoint(r);
  return `translate(${x.toFixed(2)} ${y.toFixed(2)})`;
};

/** Dash offset that shows the cord from the bomb up to the spark. */
export const fuseDashOffset = (r: number): string => (FUSE_LENGTH * (1 - Math.min(1, Math.max(0, r)))).toFixed(3);

/** r while burning: measured against the wall clock, for a smooth burn between the panel's ticks. */
export const burningFraction = (endAt: number, totalMs: number, now: number): number => Math.max(0, endAt - now) / totalMs;
