import { afterEach, beforeEach, describe, expect, test, vi } from "vitest";
import { createEngineSlot, ENGINE_LOAD_TIMEOUT_MS, ENGINE_RETRY_COOL_DOWN_MS } from "./engineSlot";
import type { SpellingEngine } from "./harperEngine";
import { PROOFREADING_DICTIONARY_KEY, PROOFREADING_MODEL_CACHED_KEY } from "./proofreadingPreferences";
import { memoryStore } from "./testing/memoryStore";
import { SCREENWRITING_WORDS } from "./screenwritingWords";
import { FakeEngine } from "./testing/fakeEngine";

// A hang guard, not a speed check: on a loaded machine a module takes seconds to load.
const MODULE_LOAD = { timeout: 30_000 };

beforeEach(() => vi.useFakeTimers());
afterEach(() => vi.useRealTimers());

const deferred = <T>() => {
  let resolve!: (value: T) => void;
  let reject!: (error: unknown) => void;
  const promise = new Promise<T>((res, rej) => ((resolve = res), (reject = rej)));
  return { promise, resolve, reject };
};

describe("the engine slot", () => {
  test("one load at a time; the words of the trade and the writer's dictionary are imported", async () => {
    const engine = new FakeEngine();
    const factory = vi.fn(async () => engine);
    const store = memoryStore({ [PROOFREADING_DICTIONARY_KEY]: JSON.stringify(["zorp"]) });
    const slot = createEngineSlot({ factory, store });
    const [a, b] = [slot.request(), slot.request()];
    expect(slot.downloading).toBe(true);
    expect(await a).toBe(await b);
    expect(factory).toHaveBeenCalledTimes(1);
    expect(engine.imported).toEqual([...SCREENWRITING_WORDS, "zorp"]);
    expect(engine.config).toEqual({ NoFrenchSpaces: false, Spaces: false });
    expect(slot.downloading).toBe(false);
    expect(store.data[PROOFREADING_MODEL_CACHED_KEY]).toBe("true");
    await slot.dispose();
    expect(engine.disposed).toBe(true);
  });

  test("a cached engine on this computer loads without the downloading flag", () => {
    const slot = createEngineSlot({ factory: async () => new FakeEngine(), store: memoryStore({ [PROOFREADING_MODEL_CACHED_KEY]: "true" }) });
    void slot.request();
    expect(slot.downloading).toBe(false);
  });

  test("a failed load cools down for 30 s before the next load starts", async () => {
    let clock = 1_000;
    const factory = vi.fn(async (): Promise<SpellingEngine> => {
      throw new Error("Proofreading model request failed: HTTP 404");
    });
    const slot = createEngineSlot({ factory, store: memoryStore(), now: () => clock });
    await expect(slot.request()).rejects.toThrow("HTTP 404");
    clock += ENGINE_RETRY_COOL_DOWN_MS - 1;
    await expect(slot.request()).rejects.toThrow("Proofreading retry is cooling down");
    expect(factory).toHaveBeenCalledTimes(1);
    clock += 1;
    await expect(slot.request()).rejects.toThrow("HTTP 404");
    expect(factory).toHaveBeenCalledTimes(2);
    await slot.dispose();
  });

  test("a failing set-up disposes the new engine", async () => {
    const engine = new FakeEngine();
    engine.setup = async () => {
      throw new Error("no memory");
    };
    const slot = createEngineSlot({ factory: async () => engine, store: memoryStore() });
    await expect(slot.request()).rejects.toThrow("no memory");
    expect(engine.disposed).toBe(true);
  });

  test("a load that outlasts its time-out fails, and the engine arriving later is disposed", async () => {
    const late = deferred<SpellingEngine>();
    const slot = createEngineSlot({ factory: () => late.promise, store: memoryStore() });
    const request = slot.request();
    const failed = expect(request).rejects.toThrow("Proofreading model load timed out");
    await vi.advanceTimersByTimeAsync(ENGINE_LOAD_TIMEOUT_MS);
    await failed;
    const engine = new FakeEngine();
    late.resolve(engine);
    await vi.waitFor(() => expect(engine.disposed).toBe(true), MODULE_LOAD);
  });
});
