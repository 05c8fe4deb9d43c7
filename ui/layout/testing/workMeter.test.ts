import { afterAll, describe, expect, it } from "vitest";
import { WorkMeter } from "./workMeter";

const meter = new WorkMeter();
afterAll(() => meter.stop());

const lines = (n: number) => "a line\n".repeat(n);

// Each pair goes over a text of n lines once per line: linear when each pass reads its own line, quadratic
// when it goes back over the text. The growth guard relies on the meter seeing the difference, by the
// script's own loops and by the built-in methods alike.
const CASES: Array<[string, (text: string) => unknown, (text: string) => unknown]> = [
  [
    "a loop of script code",
    (text) => {
      let n = 0;
      for (let i = 0; i < text.length; i++) if (text.charCodeAt(i) === 10) n++;
      return n;
    },
    (text) => {
      let n = 0;
      for (let line = 0; line < text.length / 7; line++) for (let i = 0; i < text.length; i++) if (text.charCodeAt(i) === 10) n++;
      return n;
    },
  ],
  [
    "copies",
    (text) => text.split("\n").map((line) => line.slice(1)),
    (text) => text.split("\n").map((_line, i) => text.slice(i * 7)),
  ],
  [
    "searches with a pattern",
    (text) => {
      const re = /\n/g;
      let n = 0;
      while (re.exec(text)) n++;
      return n;
    },
    (text) => {
      const re = /z/g;
      let n = 0;
      for (let i = 0; i < text.length; i += 7) {
        re.lastIndex = i;
        if (re.exec(text)) n++;
      }
      return n;
    },
  ],
  [
    "searches for a text",
    (text) => text.split("\n").filter((line) => line.includes("line") && text.includes("a")),
    (text) => text.split("\n").filter(() => text.indexOf("z") >= 0),
  ],
];

describe("the work meter", () => {
  it.each(CASES)("counts %s in proportion to what is read", async (_name, linear, quadratic) => {
    const growth = async (run: (text: string) => unknown) => {
      const small = lines(500);
      const large = lines(4000);
      return (await meter.measure(() => run(large))) / (await meter.measure(() => run(small)));
    };
    const linearGrowth = await growth(linear);
    const quadraticGrowth = await growth(quadratic);
    expect(linearGrowth).toBeGreaterThan(6);
    expect(linearGrowth).toBeLessThan(10);
    expect(quadraticGrowth).toBeGreaterThan(50);
  });

  it("counts what an awaited run does", async () => {
    const run = async (n: number) => {
      await Promise.resolve();
      return lines(n).split("\n").length;
    };
    const small = await meter.measure(() => run(500));
    const large = await meter.measure(() => run(4000));
    expect(large / small).toBeGreaterThan(6);
  });

  it("puts the built-in methods back after a run, also one that throws", async () => {
    const slice = String.prototype.slice;
    await expect(
      meter.measure(() => {
        throw new Error("stage failed");
      }),
    ).rejects.toThrow("stage failed");
    await meter.measure(() => "text".slice(1));
    expect(String.prototype.slice).toBe(slice);
  });
});
