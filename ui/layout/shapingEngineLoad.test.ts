// @vitest-environment node
// The shaping engine as the page starts it: the package waits to be handed its WebAssembly instance.
import { afterEach, describe, expect, it, vi } from "vitest";

const started = vi.hoisted(() => ({ count: 0 }));
vi.mock("harfbuzzjs", () => ({
  startHarfBuzz(moduleArg: { instantiateWasm(imports: object, receive: (instance: object) => void): object }) {
    started.count += 1;
    // Like the package: it resolves only once the instance it asked for has been received.
    return new Promise<void>((resolve) => moduleArg.instantiateWasm({}, () => resolve()));
  },
}));

afterEach(() => vi.unstubAllGlobals());

describe("starting the shaping engine", () => {
  it("ends a load whose WebAssembly cannot be fetched with that failure, and tries again next time", async () => {
    const { shapingEngine, useShapingEngineAt } = await import("./shaping");
    useShapingEngineAt("quillframe://localhost/shaping/harfbuzz.wasm");
    vi.stubGlobal("fetch", vi.fn(async () => new Response("", { status: 404 })));
    await expect(shapingEngine()).rejects.toThrow("The shaping engine answered 404.");
    await expect(shapingEngine()).rejects.toThrow("404");
    expect(started.count).toBe(2);
  });
});
