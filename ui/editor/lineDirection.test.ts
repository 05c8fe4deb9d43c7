import { EditorView } from "@codemirror/view";
import { afterEach, describe, expect, it } from "vitest";
import { destroyEditors, mountEditor } from "./testing/editorHarness";

afterEach(destroyEditors);

// Each line takes the direction of its first strong letter, as the PDF prints it: the web engine resolves
// `dir="auto"` per line, which the test DOM does not (e2e/read-view-alphabets.test.mjs reads the resolved
// directions and the full stop's side in the real program).
describe("the direction of each line", () => {
  it.each([false, true])("is its own, in the layout mode too (%s)", (layout) => {
    const view = mountEditor("INT. CAFE - DAY\n\nהוא יושב.\n\nالقاهرة بهدوء.\n\nShe sits.", { screenplayLayoutEnabled: layout });
    expect(view.state.facet(EditorView.perLineTextDirection)).toBe(true);
    const lines = [...view.contentDOM.querySelectorAll<HTMLElement>(".cm-line")];
    expect(lines.map((line) => [line.textContent, line.getAttribute("dir")])).toEqual(
      ["INT. CAFE - DAY", "", "הוא יושב.", "", "القاهرة بهدوء.", "", "She sits."].map((text) => [text, "auto"]),
    );
  });

  it("follows the text as it is typed", () => {
    const view = mountEditor("She sits.");
    view.dispatch({ changes: { from: view.state.doc.length, insert: "\n\nהוא יושב." } });
    const lines = [...view.contentDOM.querySelectorAll<HTMLElement>(".cm-line")];
    expect(lines.map((line) => line.getAttribute("dir"))).toEqual(["auto", "auto", "auto"]);
  });
});
