import { act, renderHook } from "@testing-library/react";
import { expect, test } from "vitest";
import { parseScreenplay } from "../../screenplay";
import { toggledSelection, useReadingPartSelection } from "./useReadingPartSelection";

test("toggling adds at the end, removes a picked part, and ignores a 41st part", () => {
  const forty = Array.from({ length: 40 }, (_, i) => `P${i}`);
  expect(toggledSelection(["A"], "B")).toEqual(["A", "B"]);
  expect(toggledSelection(["A", "B"], "A")).toEqual(["B"]);
  expect(toggledSelection(forty, "P40")).toEqual(forty);
  expect(toggledSelection(forty, "P3")).toHaveLength(39);
});

test("a character removed from the script leaves the selection only once the parse has caught up", () => {
  const both = parseScreenplay("INT. A - DAY\n\nMARY\nHi.\n\nJOHN\nHey.\n").tokens;
  const maryOnly = parseScreenplay("INT. A - DAY\n\nMARY\nHi.\n").tokens;
  const hook = renderHook(({ tokens, parsing }) => useReadingPartSelection(tokens, parsing), {
    initialProps: { tokens: both, parsing: false },
  });
  act(() => hook.result.current.toggle("JOHN"));
  act(() => hook.result.current.toggle("MARY"));
  expect(hook.result.current.selection).toEqual(["JOHN", "MARY"]);
  hook.rerender({ tokens: maryOnly, parsing: true });
  expect(hook.result.current.selection).toEqual(["MARY"]);
  // Still parsing: John comes back with the text and stays picked.
  hook.rerender({ tokens: both, parsing: true });
  expect(hook.result.current.selection).toEqual(["JOHN", "MARY"]);
  hook.rerender({ tokens: maryOnly, parsing: false });
  hook.rerender({ tokens: both, parsing: false });
  expect(hook.result.current.selection).toEqual(["MARY"]);
  act(() => hook.result.current.clear());
  expect(hook.result.current.selection).toEqual([]);
});
