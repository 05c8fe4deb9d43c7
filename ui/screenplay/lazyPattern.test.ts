import { describe, expect, it } from "vitest";
import { lazyPattern } from "./lazyPattern";

describe("lazyPattern", () => {
  it("builds nothing until the first call, then answers the one expression it built", () => {
    let built = 0;
    const pattern = lazyPattern(() => {
      built += 1;
      return /\p{L}+/gu;
    });
    expect(built).toBe(0);
    const first = pattern();
    first.lastIndex = 3;
    expect(pattern()).toBe(first);
    // The same object, so a global or sticky expression keeps its place between calls.
    expect(pattern().lastIndex).toBe(3);
    expect(built).toBe(1);
  });
});
