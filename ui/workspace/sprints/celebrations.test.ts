import { describe, expect, it } from "vitest";
import {
  CONFETTI_SHAPES,
  confettiOpacity,
  confettiStep,
  drawConfetti,
  flipScale,
  makeConfettiPieces,
  POPCORN_PRESET,
  sideSway,
  stepConfettiPiece,
  type ConfettiPiece,
} from "./confetti";
import { chooseScene, FILM_SCENES, rainStreak, sceneSchedule } from "./filmScenes";

const piece = (over: Partial<ConfettiPiece> = {}): ConfettiPiece => ({
  x: 100,
  y: 50,
  vx: 200,
  vy: -300,
  delay: 0,
  rotation: 0,
  spin: 2,
  flip: 0,
  flipSpeed: 10,
  sway: 20,
  swaySpeed: 3,
  size: 8,
  color: "#7c3aed",
  shape: CONFETTI_SHAPES.rect,
  physics: { gravity: 1500, drag: 2.4, flutter: 1 },
  ...over,
});

describe("confetti step", () => {
  const k = Math.exp(-2.4 * 0.05);
  it.each([
    ["a free piece falls and slows", piece(), 0.05, { delay: 0, vx: 200 * k, vy: (-300 + 75) * k, x: 100 + 200 * k * 0.05, y: 50 + (-225 * k) * 0.05, rotation: 0.1, flip: 0.5 }],
    ["a delayed piece only waits", piece({ delay: 0.3 }), 0.05, { delay: 0.25, vx: 200, vy: -300, x: 100, y: 50, rotation: 0, flip: 0 }],
    [
      "a piece whose delay runs out moves by the rest",
      piece({ delay: 0.03 }),
      0.05,
      { delay: 0, vx: 200 * Math.exp(-2.4 * 0.02), vy: (-300 + 30) * Math.exp(-2.4 * 0.02), x: 100 + 200 * Math.exp(-2.4 * 0.02) * 0.02, y: 50 + -270 * Math.exp(-2.4 * 0.02) * 0.02, rotation: 0.04, flip: 0.2 },
    ],
  ])("%s", (_name, before, dt, after) => {
    const next = stepConfettiPiece(before, dt);
    for (const [key, value] of Object.entries(after)) expect(next[key as keyof ConfettiPiece], key).toBeCloseTo(value as number, 9);
    expect(before.x).toBe(100);
  });

  it.each([
    [16, 0.016],
    [50, 0.05],
    [1000, 0.05],
  ])("a frame gap of %i ms steps %f s", (gap, dt) => expect(confettiStep(1000, 1000 + gap)).toBeCloseTo(dt, 9));
});

describe("confetti over time", () => {
  it.each([
    [0, 1],
    [1, 1],
    [1.65, 1],
    [1.925, 0.5],
    [2.2, 0],
    [3, 0],
  ])("at %f s the opacity is %f", (t, opacity) => expect(confettiOpacity(t)).toBeCloseTo(opacity, 9));

  it.each([
    [0, 1],
    [Math.PI, -1],
    [Math.PI / 2, 0.08],
    [Math.PI / 2 + 0.05, 0.08],
  ])("a flip of %f draws the height scaled by %f", (flip, scale) => expect(flipScale(flip)).toBeCloseTo(scale, 9));

  it("a fast piece does not sway; a slow one sways with its flutter", () => {
    expect(sideSway(piece({ vx: 900, vy: 0, flip: 1 }))).toBe(0);
    const slow = piece({ vx: 0, vy: 0, flip: 5, swaySpeed: 2, sway: 30 });
    expect(sideSway(slow)).toBeCloseTo(Math.sin(1) * 30 * 0.4, 9);
    expect(sideSway({ ...slow, physics: { ...slow.physics, flutter: 0.25 } })).toBeCloseTo(Math.sin(1) * 30 * 0.4 * 0.25, 9);
  });

  it("draws only pieces that are out, at the frame's opacity, and ends at full opacity", () => {
    const calls: string[] = [];
    const alphas: number[] = [];
    const ctx = new Proxy({} as Record<string, unknown>, {
      get: (_t, name: string) => (name === "globalAlpha" ? 1 : (...args: unknown[]) => calls.push(`${name}(${args.map((a) => (typeof a === "number" ? +a.toFixed(2) : a)).join(",")})`)),
      set: (_t, name: string, value) => {
        if (name === "globalAlpha") alphas.push(value);
        return true;
      },
    });
    drawConfetti(ctx as never, [piece({ delay: 0.1 }), piece({ x: 10, y: 20, vx: 900, vy: 0 })], 1.925);
    expect(alphas).toEqual([0.5, 1]);
    expect(calls).toEqual(["save()", "translate(10,20)", "rotate(0)", "scale(1,1)", "fillRect(-4,-5.6,8,11.2)", "restore()"]);
  });
});

describe("confetti pieces", () => {
  function seeded(seed = 1) {
    let s = seed;
    return () => ((s = (s * 16807) % 2147483647) - 1) / 2147483646;
  }

  it.each([
    ["standard", {}, 130, 170, ["rect", "ribbon", "dot"]],
    ["popcorn", POPCORN_PRESET, 110, 150, ["popcorn", "kernel"]],
  ])("the %s preset bursts from the origin and rains from above the window", (_name, preset, burst, rain, shapes) => {
    const pieces = makeConfettiPieces({ ...preset, random: seeded() }, 800, 600, { x: 300, y: 40 });
    expect(pieces).toHaveLength(burst + rain);
    const bursts = pieces.slice(0, burst);
    const drops = pieces.slice(burst);
    expect(bursts.every((p) => p.x === 300 && p.y === 40 && p.delay >= 0 && p.delay <= 0.05)).toBe(true);
    expect(drops.every((p) => p.x >= 0 && p.x <= 800 && p.y >= -90 && p.y <= -10 && p.vy >= 120 && p.vy <= 380 && p.delay >= 0.08 && p.delay <= 0.6)).toBe(true);
    expect([...new Set(pieces.map((p) => p.shape.name))].sort()).toEqual([...shapes].sort());
  });

  it("the popcorn preset keeps its heavier, steadier physics and larger size", () => {
    const pieces = makeConfettiPieces({ ...POPCORN_PRESET, random: seeded(7) }, 800, 600, { x: 0, y: 0 });
    expect(pieces[0].physics).toEqual({ gravity: 1900, drag: 2, flutter: 0.25 });
    expect(pieces.every((p) => p.size >= 10 && p.size <= 16)).toBe(true);
  });
});

describe("film scenes", () => {
  it.each([
    [null, 0, "deadline-at-dawn"],
    [null, 0.99, "love-in-act-three"],
    ["deadline-at-dawn", 0, "love-in-act-three"],
    ["love-in-act-three", 0.99, "deadline-at-dawn"],
    ["gone-scene", 0.99, "love-in-act-three"],
  ])("after %s (random %f) the card plays %s", (last, random, id) => expect(chooseScene(last, () => random).id).toBe(id));

  it("two cards in a row never play the same scene", () => {
    let last: string | null = null;
    for (let i = 0; i < 20; i++) {
      const next: string = chooseScene(last).id;
      expect(next).not.toBe(last);
      last = next;
    }
  });

  it.each([
    [false, [["title", 1800], ["scene", 3000], ["cut", 7000], ["out", 8000], ["done", 8400]]],
    [true, [["title", 1800], ["done", 6800]]],
  ])("with reduced motion %s the card's stages are %j", (reduced, schedule) => expect(sceneSchedule(reduced)).toEqual(schedule));

  it("the rain streaks follow their pattern", () => {
    expect([rainStreak(0), rainStreak(1), rainStreak(43)]).toEqual([{ x: -8, y: -68 }, { x: 29, y: -15 }, { x: (37 * 43) % 176 - 8, y: (53 * 43) % 136 - 68 }]);
    expect(FILM_SCENES.map((s) => s.title)).toEqual(["Deadline at Dawn", "Love in Act Three"]);
  });
});
