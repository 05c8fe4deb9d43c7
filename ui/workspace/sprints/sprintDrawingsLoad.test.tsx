import { cleanup, render, screen } from "@testing-library/react";
import { afterEach, describe, expect, it } from "vitest";
import { memoryStore } from "../../editor/proofreading/testing/memoryStore";
import { WriterEnvironmentProvider } from "../../preferences/environment";
import { SPRINT_STYLE_KEY } from "./appearances";
import { SprintTimer } from "./SprintTimer";

afterEach(cleanup);

// Its own file: the drawings' module is not loaded yet when these run.
describe("the sprint panel's drawings after the first paint", () => {
  it("the panel draws at once; a stored drawing joins it once its module has loaded", async () => {
    render(
      <WriterEnvironmentProvider value={{ preferences: memoryStore({ [SPRINT_STYLE_KEY]: "fuse" }) }}>
        <SprintTimer />
      </WriterEnvironmentProvider>,
    );
    expect(screen.getByRole("button", { name: "Start sprint" })).toBeTruthy();
    expect(screen.getByTestId("sprint-timer").dataset.timerStyle).toBe("fuse");
    expect(screen.queryByTestId("sprint-fuse-bomb")).toBeNull();
    expect((await screen.findByTestId("sprint-fuse-bomb")).dataset.state).not.toBe("exploded");
  });
});
