import { readFileSync } from "node:fs";
import { join } from "node:path";
import { describe, expect, it } from "vitest";

const read = (name: string) => readFileSync(join(__dirname, "..", name), "utf8");

describe("the page entry's font preload", () => {
  it("fetches the script font's regular face with the chunk, as the style sheet's face asks for it", () => {
    const entry = read("index.html");
    const faces = read("fonts/courierPrime.css");
    const preload = /<link rel="preload" href="([^"]+)" as="font" type="font\/ttf" crossorigin \/>/.exec(entry);
    expect(preload).not.toBeNull();
    // The same address as the regular face, or the preloaded bytes go unused and the first layout waits.
    const regular = /font-style: normal;\s*font-weight: 400;[^}]*src: url\("([^"]+)"\)/.exec(faces);
    expect(regular?.[1]).toBe(preload?.[1]);
    // Before the start-up chunk: the native side decodes what the entry names in order.
    expect(entry.indexOf("rel=\"preload\"")).toBeLessThan(entry.indexOf("<script"));
  });
});
