import { describe, expect, it } from "vitest";
import { changesHeld } from "./heldChanges";

/**
 * Generated scripts: scenes (a unique heading each) of a few lines drawn from a small set, so lines repeat
 * and many are blank. This computer changes some scenes; the website's text changes others, or comes from
 * the agreed text with one of this computer's changes missing or edited.
 */
const LINES = ["", "", "", "  ", "JOHN", "Hello.", "(beat)", "She waits.", "Hello.", "EXT. ROAD - NIGHT"];

type Line = { text: string; from: number | null };

function generator(seed: number) {
  let state = seed;
  const random = (n: number) => {
    state = (Math.imul(state, 1103515245) + 12345) >>> 0;
    return (state >>> 8) % n;
  };
  let fresh = 0;
  const written = (who: string, repeats = true) => (repeats && random(3) === 0 ? LINES[random(LINES.length)] : `${who} line ${(fresh += 1)}.`);
  const rewritten = (who: string) => `${who} rewrite ${(fresh += 1)}.`;
  return { random, written, rewritten };
}

type Gen = ReturnType<typeof generator>;

const textOf = (scenes: Line[][], crlf: boolean) =>
  scenes
    .flatMap((scene, i) => [`INT. SCENE ${i} - DAY`, ...scene.map((line) => line.text)])
    .map((line) => line + (crlf ? "\r\n" : "\n"))
    .join("");

const sameScene = (a: Line[], b: Line[]) => a.length === b.length && a.every((line, i) => line.text === b[i].text);

/**
 * Deletes, writes, rewrites and moves lines within the scenes `at` (moves between them too); without
 * `repeats`, it writes only new lines and moves none.
 */
function edit(gen: Gen, scenes: Line[][], at: number[], who: string, repeats = true): Line[][] {
  const out = scenes.map((scene) => scene.map((line) => ({ ...line })));
  if (at.length === 0) return out;
  const steps = 1 + gen.random(2 * at.length + 1);
  for (let step = 0; step < steps; step += 1) {
    const scene = out[at[gen.random(at.length)]];
    const kind = gen.random(repeats ? 4 : 3);
    const place = gen.random(scene.length + 1);
    if (kind === 0 || scene.length === 0) scene.splice(place, 0, { text: gen.written(who, repeats), from: null });
    else if (kind === 1) scene.splice(place % scene.length, 1);
    else if (kind === 2) scene.splice(place % scene.length, 1, { text: gen.rewritten(who), from: null });
    else {
      const [line] = scene.splice(place % scene.length, 1);
      const to = out[at[gen.random(at.length)]];
      to.splice(gen.random(to.length + 1), 0, { text: line.text, from: null });
    }
  }
  return out;
}

function script(gen: Gen) {
  const count = 3 + gen.random(6);
  const base: Line[][] = Array.from({ length: count }, () =>
    Array.from({ length: gen.random(5) }, (_, i) => ({ text: LINES[gen.random(LINES.length)], from: i })),
  );
  // Scenes changed here are never next to each other: changes on both sides of one heading read as
  // well as that heading moved, and their places run together.
  const chosen: number[] = [];
  for (let i = 0; i < count; i += 1) if (gen.random(3) === 0 && chosen.at(-1) !== i - 1) chosen.push(i);
  if (chosen.length === 0) chosen.push(gen.random(count));
  const mine = edit(gen, base, chosen, "Mine");
  const here = chosen.filter((i) => !sameScene(base[i], mine[i]));
  const others = [...base.keys()].filter((i) => !chosen.includes(i));
  return { base, mine, here, others };
}

const endings = (gen: Gen) => [gen.random(2) === 0, gen.random(2) === 0, gen.random(2) === 0] as const;

describe("the held check over generated texts", () => {
  it("holds when the website's text is this computer's with edits in other scenes", () => {
    for (let seed = 1; seed <= 10_000; seed += 1) {
      const gen = generator(seed);
      const { base, mine, here, others } = script(gen);
      if (here.length === 0) continue;
      const theirs = edit(gen, mine, others.filter(() => gen.random(2) === 0), "Theirs");
      const [b, m, t] = endings(gen);
      const texts = [textOf(base, b), textOf(mine, m), textOf(theirs, t)] as const;
      expect({ seed, texts, held: changesHeld(...texts) }).toEqual({ seed, texts, held: "held" });
    }
  });

  it("never holds when the website's text comes from the agreed one and lacks or edits a change made here", () => {
    for (let seed = 1; seed <= 10_000; seed += 1) {
      const gen = generator(seed);
      const { base, mine, here, others } = script(gen);
      if (here.length === 0) continue;
      const missed = here[gen.random(here.length)];
      // The other computer writes only new lines and moves none here: a blank line written or moved
      // beside this computer's change would make the website's text read as this computer's text with
      // an edit next to that change.
      const theirs = edit(gen, base, others.filter(() => gen.random(2) === 0), "Theirs", false);
      for (const i of here) {
        const way = i === missed ? 1 + gen.random(2) : gen.random(3);
        if (way === 0) theirs[i] = mine[i].map((line) => ({ ...line }));
        if (way !== 2) continue;
        // The other computer edited a line this computer wrote, or one it removed; only lines that tell
        // which they are count (a new line, a line now fewer times in the scene).
        const count = (scene: Line[], text: string) => scene.filter((line) => line.text === text).length;
        const written = mine[i].flatMap((line, j) => (line.from === null && line.text.startsWith("Mine") ? [j] : []));
        const removed = base[i].flatMap((line, j) => (count(mine[i], line.text) < count(base[i], line.text) ? [j] : []));
        if (written.length > 0) {
          theirs[i] = mine[i].map((line) => ({ ...line }));
          theirs[i][written[gen.random(written.length)]].text = gen.rewritten("Theirs");
        } else if (removed.length > 0) {
          theirs[i][removed[gen.random(removed.length)]].text = gen.rewritten("Theirs");
        }
      }
      const [b, m, t] = endings(gen);
      const texts = [textOf(base, b), textOf(mine, m), textOf(theirs, t)] as const;
      expect({ seed, texts, held: changesHeld(...texts) }).not.toEqual({ seed, texts, held: "held" });
    }
  });

  it("never holds when the website's text is the agreed one with lines like this computer's added anywhere", () => {
    // The website's text only adds lines to the agreed one, drawn from the repeated lines and from those
    // written here that repeat. Where this computer's text is not found in it, line by line in order (a
    // line only this computer wrote, "Mine ...", is never there; a line removed here may stand there
    // still), taking it would lose something of this computer's: the answer is never "held".
    const isSubsequence = (short: string[], long: string[]) => {
      let at = 0;
      for (const line of long) if (at < short.length && short[at] === line) at += 1;
      return at === short.length;
    };
    let checked = 0;
    for (let seed = 1; seed <= 10_000; seed += 1) {
      const gen = generator(seed);
      const { base, mine } = script(gen);
      const linesOf = (scenes: Line[][]) => textOf(scenes, false).split("\n");
      const [baseLines, mineLines] = [linesOf(base), linesOf(mine)];
      if (isSubsequence(baseLines, mineLines) && !mineLines.some((line) => line.startsWith("Mine "))) continue;
      const repeated = [...LINES, ...mineLines.filter((line) => !line.startsWith("Mine ") && !line.startsWith("INT. SCENE"))];
      const theirs = base.map((scene) => scene.map((line) => ({ ...line })));
      const added = 1 + gen.random(4);
      for (let n = 0; n < added; n += 1) {
        const scene = theirs[gen.random(theirs.length)];
        scene.splice(gen.random(scene.length + 1), 0, { text: repeated[gen.random(repeated.length)], from: null });
      }
      const [b, m, t] = endings(gen);
      if (isSubsequence(mineLines, linesOf(theirs))) continue;
      const texts = [textOf(base, b), textOf(mine, m), textOf(theirs, t)] as const;
      expect({ seed, texts, held: changesHeld(...texts) }).not.toEqual({ seed, texts, held: "held" });
      checked += 1;
    }
    expect(checked).toBeGreaterThan(5_000);
  });
});
