import { describe, expect, it } from "vitest";
import { FUSE_LENGTH, fuseDashOffset, fusePoint, sparkTransform } from "./fuseGeometry";
import { heapCount, heapProgress, lidLift, makePop, popWait, steamWisps } from "./popcornHeap";
import { calloutX, gait, talentPositions, walked } from "./talentWalk";

// The cord's curve, measured independently by fine steps.
function curve(t: number): [number, number] {
  const u = 1 - t;
  return [u ** 3 * 43 + 3 * u * u * t * 35 + 3 * u * t * t * 21 + t ** 3 * 4, u ** 3 * 8 + 3 * u * u * t * -1 + 3 * u * t * t * 22 + t ** 3 * 9];
}
function arcLengthTo(x: number, y: number): number {
  let best = Infinity;
  let length = 0;
  let at = 0;
  let [px, py] = curve(0);
  for (let i = 1; i <= 20000; i++) {
    const [cx, cy] = curve(i / 20000);
    length += Math.hypot(cx - px, cy - py);
    const d = Math.hypot(cx - x, cy - y);
    if (d < best) {
      best = d;
      at = length;
    }
    [px, py] = [cx, cy];
  }
  return at;
}

describe("fuse", () => {
  it.each([
    ["the start: the spark at the cord's outer end", 1, 4, 9],
    ["the end: the spark at the bomb", 0, 43, 8],
    ["more than all the time left is the outer end", 1.5, 4, 9],
    ["less than none is the bomb", -0.2, 43, 8],
  ])("%s", (_name, r, x, y) => {
    const p = fusePoint(r);
    expect([p.x, p.y]).toEqual([expect.closeTo(x, 6), expect.closeTo(y, 6)]);
  });

  it("half the time left puts the spark half way along the cord's length", () => {
    const p = fusePoint(0.5);
    expect(arcLengthTo(p.x, p.y) / FUSE_LENGTH).toBeCloseTo(0.5, 2);
    expect(sparkTransform(0.5)).toMatch(/^translate\(-?\d+\.\d{2} -?\d+\.\d{2}\)$/);
  });

  it("the cord shows from the bomb up to the spark", () => {
    expect([fuseDashOffset(1), fuseDashOffset(0)]).toEqual(["0.000", FUSE_LENGTH.toFixed(3)]);
    expect(Number(fuseDashOffset(0.25))).toBeCloseTo(FUSE_LENGTH * 0.75, 2);
  });
});

describe("popcorn", () => {
  it.each([
    ["idle", 0.2, 0],
    ["running", 1, 0],
    ["running", 0.5, 8],
    ["paused", 0.5, 8],
    ["running", 0.97, 0],
    ["running", 0.96, 1],
    ["running", 0, 16],
    ["done", 0.7, 16],
  ])("%s with %f of the time left holds %i puffs", (phase, fraction, puffs) => {
    expect(heapCount(heapProgress(phase as never, fraction))).toBe(puffs);
  });

  it.each([
    [0, 0],
    [1, -3.4],
    [12, -8.4],
    [16, -9.5],
  ])("with %i puffs the lid rides %f px up", (count, lift) => expect(lidLift(count)).toBeCloseTo(lift, 6));

  it.each([
    ["critical", 90, 240],
    ["hot", 500, 1100],
    ["calm", 2500, 5500],
  ])("pops at heat %s come every %i to %i ms", (heat, min, max) => {
    expect([popWait(heat as never, 0), popWait(heat as never, 0.999999)]).toEqual([min, expect.closeTo(max, 2)]);
  });

  it("a pop flies out from the pot's mouth, to either side", () => {
    const values = [0.5, 0, 0.2];
    expect(makePop(3, () => values.shift()!)).toEqual({ id: 3, x: 32, dx: -5 });
    const right = [0, 1 - 1e-9, 0.9];
    expect(makePop(4, () => right.shift()!)).toEqual({ id: 4, x: 26, dx: expect.closeTo(14, 6) });
  });

  it.each([
    ["idle", "calm", false, false],
    ["running", "calm", false, false],
    ["running", "hot", true, true],
    ["paused", "calm", true, false],
    ["done", "calm", true, true],
  ])("steam %s at %s: left %s, right %s", (phase, heat, left, right) => {
    expect(steamWisps(phase as never, heat as never)).toEqual({ left, right });
  });
});

describe("film set", () => {
  it.each([
    ["idle", 0.3, 2, 9],
    ["running", 1, 2, 9],
    ["running", 0.5, 23.5, 30.5],
    ["paused", 0.25, 34.25, 41.25],
    ["done", 0.9, 45, 52],
  ])("%s with %f left: woman at %f, man at %f", (phase, fraction, woman, man) => {
    expect(talentPositions(walked(phase as never, fraction))).toEqual({ woman, man });
  });

  it.each([
    ["idle", "calm", "still"],
    ["paused", "critical", "still"],
    ["running", "calm", "stroll"],
    ["running", "hot", "jog"],
    ["running", "critical", "run"],
  ])("%s at %s walks as %s", (phase, heat, pace) => expect(gait(phase as never, heat as never)).toBe(pace));

  it.each([
    [500, 1000, 500],
    [40, 1000, 110],
    [980, 1000, 890],
  ])("a callout for a set centred at %i in a %i px window sits at %i", (centre, width, x) => expect(calloutX(centre, width)).toBe(x));
});
