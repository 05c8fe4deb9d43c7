import { cleanup, render } from "@testing-library/react";
import { afterEach, describe, expect, it } from "vitest";
import { TalentSet } from "./TalentSet";

afterEach(cleanup);

const CANVAS = "#0a0a09";

function luminance(hex: string): number {
  const [r, g, b] = [1, 3, 5].map((i) => parseInt(hex.slice(i, i + 2), 16) / 255);
  const lin = (v: number) => (v <= 0.03928 ? v / 12.92 : ((v + 0.055) / 1.055) ** 2.4);
  return 0.2126 * lin(r) + 0.7152 * lin(g) + 0.0722 * lin(b);
}
const contrast = (a: string, b: string) => {
  const [hi, lo] = [luminance(a), luminance(b)].sort((x, y) => y - x);
  return (hi + 0.05) / (lo + 0.05);
};

describe("the film set before a sprint", () => {
  it("draws its floor, lamp and camera outlines in colours that read on the dark toolbar (3:1 or more)", () => {
    const { getByTestId } = render(<TalentSet phase="idle" fraction={1} endAt={null} totalMs={0} remainingSeconds={0} />);
    const set = getByTestId("sprint-talent-set");
    // The figures are hidden before a sprint; what shows is the set itself.
    const outlines = [...set.querySelectorAll("line, [stroke]")]
      .filter((el) => !el.closest('[data-testid="sprint-talent-woman"], [data-testid="sprint-talent-man"]'))
      .map((el) => el.getAttribute("stroke") ?? el.closest("[stroke]")?.getAttribute("stroke"))
      .filter((colour): colour is string => typeof colour === "string" && colour.startsWith("#"));
    expect(outlines.length).toBeGreaterThan(5);
    for (const colour of new Set(outlines)) expect(contrast(colour, CANVAS), colour).toBeGreaterThanOrEqual(3);
  });
});
