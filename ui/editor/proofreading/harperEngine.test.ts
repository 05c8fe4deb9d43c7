import { describe, expect, test, vi } from "vitest";
import { createHarperFactory } from "./harperEngine";

function fakeHarper() {
  const created: Array<{ url: string; flavour: string }> = [];
  class WorkerLinter {
    constructor(readonly init: { binary: { url: string; glueFlavor: string } }) {
      created.push({ url: init.binary.url, flavour: init.binary.glueFlavor });
    }
  }
  const harper = {
    createBinaryModuleFromUrl: (url: string, glueFlavor: string) => ({ url, glueFlavor }),
    WorkerLinter,
  };
  return { created, loadHarper: async () => harper as never };
}

describe("the page's engine factory", () => {
  test("fetches the engine file once and hands the worker an in-memory copy in the slim flavour", async () => {
    const { created, loadHarper } = fakeHarper();
    const fetch = vi.fn(async () => new Response(new Uint8Array([0, 97, 115, 109]), { status: 200 }));
    const factory = createHarperFactory({ assetUrl: "/proofreading/engine.wasm", fetch, loadHarper });
    await factory();
    await factory();
    expect(fetch).toHaveBeenCalledTimes(1);
    expect(fetch).toHaveBeenCalledWith("/proofreading/engine.wasm");
    expect(created).toHaveLength(2);
    expect(created[0].url).toMatch(/^blob:/);
    expect(created[0]).toEqual(created[1]);
    expect(created[0].flavour).toBe("slim");
  });

  test("a failed fetch says so with its status and is tried again on the next load", async () => {
    const { loadHarper } = fakeHarper();
    const fetch = vi.fn(async () => new Response("", { status: 404 }));
    const factory = createHarperFactory({ fetch, loadHarper });
    await expect(factory()).rejects.toThrow("Proofreading model request failed: HTTP 404");
    await expect(factory()).rejects.toThrow("HTTP 404");
    expect(fetch).toHaveBeenCalledTimes(2);
  });
});
