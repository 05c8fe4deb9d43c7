// @vitest-environment node
import { describe, expect, it } from "vitest";
import { num, thousandths } from "./pdfNumbers";

describe("a whole count of thousandths is written as the number itself is", () => {
  it.each([
    [0, "0"],
    [-0, "0"],
    [5, "0.005"],
    [-500, "-0.5"],
    [1000, "1"],
    [-1200, "-1.2"],
    [123456, "123.456"],
    [-999, "-0.999"],
    [612000, "612"],
  ])("%d thousandths: %s", (count, text) => {
    expect(thousandths(count)).toBe(text);
    expect(thousandths(count)).toBe(num(count / 1000));
  });

  it("agrees with the number's own writing over a page's range and past any whole count", () => {
    for (let count = -800_000; count <= 800_000; count += 97) expect(thousandths(count)).toBe(num(count / 1000));
    for (const count of [2 ** 53 + 2, -(2 ** 60)]) expect(thousandths(count)).toBe(num(count / 1000));
  });
});
