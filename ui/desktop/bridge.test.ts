import { describe, expect, it, vi } from "vitest";
import { closeRequestedEvent, createBridge } from "./bridge";
import { pickService } from "./pick-service";
import type { Transport } from "./transport";

type Sent = { command: string; body: string | Uint8Array; headers: Record<string, string> };

/** A fake native side: records every call and answers from a table of handlers. */
function fakeNative(answers: Record<string, (args: any) => unknown> = {}) {
  const sent: Sent[] = [];
  let nextEventId = 1;
  const transport: Transport = {
    async post(command, body, headers) {
      sent.push({ command, body, headers });
      const args = typeof body === "string" ? JSON.parse(body) : body;
      if (command === "plugin:event|listen") return { ok: nextEventId++ };
      if (command in answers) return answers[command](args);
      return { ok: null };
    },
  };
  return { sent, bridge: createBridge(transport, () => true) };
}

describe("invoke", () => {
  it.each([
    ["a value", { ok: { kind: "saved" } }, "resolves", { kind: "saved" }],
    ["null", { ok: null }, "resolves", null],
    ["a plain-string error", { err: "That file is not open." }, "rejects", "That file is not open."],
    ["an error record", { err: { kind: "offline", message: "No connection." } }, "rejects", { kind: "offline", message: "No connection." }],
    ["an answer of another shape", { nope: 1 }, "rejects", "The app gave no usable answer to cmd."],
    ["no JSON at all", "garbage", "rejects", "The app gave no usable answer to cmd."],
  ])("tells %s apart", async (_name, answer, outcome, expected) => {
    const { bridge } = fakeNative({ cmd: () => answer });
    const promise = bridge.invoke("cmd", { path: "/a" });
    if (outcome === "resolves") await expect(promise).resolves.toEqual(expected);
    else await expect(promise).rejects.toEqual(expected);
  });

  it("sends the arguments as JSON under the command's name", async () => {
    const { bridge, sent } = fakeNative();
    await bridge.invoke("save_file", { path: "/a", contents: "x", overwriteChanged: false });
    await bridge.invoke("recent_files");
    expect(sent[0]).toEqual({
      command: "save_file",
      body: JSON.stringify({ path: "/a", contents: "x", overwriteChanged: false }),
      headers: { "content-type": "application/json" },
    });
    expect(sent[1].body).toBe("{}");
  });

  it("rejects with a string when the transport fails", async () => {
    const bridge = createBridge({ post: () => Promise.reject(new TypeError("Load failed")) }, () => true);
    await expect(bridge.invoke("recent_files")).rejects.toBe("The app did not answer recent_files.");
  });

  it("sends raw bytes with their headers", async () => {
    const { bridge, sent } = fakeNative({ save_export: () => ({ ok: "script.pdf" }) });
    const bytes = new Uint8Array([37, 80, 68, 70]);
    await expect(
      bridge.invokeRaw("save_export", bytes, { "x-export-kind": "pdf", "x-export-name": "caf%C3%A9.pdf" }),
    ).resolves.toBe("script.pdf");
    expect(sent[0].body).toBe(bytes);
    expect(sent[0].headers).toEqual({
      "x-export-kind": "pdf",
      "x-export-name": "caf%C3%A9.pdf",
      "content-type": "application/octet-stream",
    });
  });
});

describe("framework commands", () => {
  it.each([
    ["setTitle", (b: any) => b.setTitle("Draft — QuillFrame Writer"), "plugin:window|set_title", { title: "Draft — QuillFrame Writer" }],
    ["destroyWindow", (b: any) => b.destroyWindow(), "plugin:window|destroy", {}],
    ["openUrl", (b: any) => b.openUrl("https://fountain.io/syntax/"), "plugin:opener|open_url", { url: "https://fountain.io/syntax/" }],
    ["appVersion", (b: any) => b.appVersion(), "plugin:app|version", {}],
    ["restart", (b: any) => b.restart(), "plugin:process|restart", {}],
    ["logToNative warn", (b: any) => b.logToNative("warn", "w", "App.tsx"), "plugin:log|log", { level: 4, message: "w", location: "App.tsx" }],
    ["logToNative error", (b: any) => b.logToNative("error", "e"), "plugin:log|log", { level: 5, message: "e" }],
    [
      "message",
      (b: any) => b.message("Discard changes?", { title: "Unsaved", kind: "warning", okLabel: "Discard", cancelLabel: "Keep" }),
      "plugin:dialog|message",
      { message: "Discard changes?", title: "Unsaved", kind: "warning", okLabel: "Discard", cancelLabel: "Keep" },
    ],
  ])("%s", async (_name, act, command, args) => {
    const { bridge, sent } = fakeNative();
    await act(bridge);
    expect(sent[0].command).toBe(command);
    expect(JSON.parse(sent[0].body as string)).toEqual(args);
  });

  it("message resolves true only when the native dialog says so", async () => {
    const { bridge } = fakeNative({ "plugin:dialog|message": () => ({ ok: false }) });
    await expect(bridge.message("Sure?", {})).resolves.toBe(false);
  });
});

describe("events", () => {
  it("delivers to every listener of the event until it unlistens", async () => {
    const { bridge, sent } = fakeNative();
    const first = vi.fn();
    const second = vi.fn();
    const stopFirst = await bridge.listen("quit-requested", first);
    await bridge.listen("quit-requested", second);
    bridge.deliver("quit-requested", null);
    bridge.deliver("something-else", 1);
    expect(first).toHaveBeenCalledWith(null);
    expect(second).toHaveBeenCalledTimes(1);

    stopFirst();
    stopFirst();
    bridge.deliver("quit-requested", null);
    expect(first).toHaveBeenCalledTimes(1);
    expect(second).toHaveBeenCalledTimes(2);
    const unlistens = sent.filter((s) => s.command === "plugin:event|unlisten");
    expect(unlistens.map((s) => JSON.parse(s.body as string))).toEqual([{ event: "quit-requested", eventId: 1 }]);
  });

  it("a failing listener does not stop the others", async () => {
    const { bridge } = fakeNative();
    const after = vi.fn();
    vi.spyOn(console, "error").mockImplementation(() => undefined);
    await bridge.listen("quit-requested", () => {
      throw new Error("boom");
    });
    await bridge.listen("quit-requested", after);
    bridge.deliver("quit-requested", null);
    expect(after).toHaveBeenCalled();
  });

  it("a refused registration leaves no local listener", async () => {
    const bridge = createBridge({ post: async () => ({ err: "plugin:event|listen is not allowed." }) }, () => true);
    const handler = vi.fn();
    await expect(bridge.listen("quit-requested", handler)).rejects.toBe("plugin:event|listen is not allowed.");
    bridge.deliver("quit-requested", null);
    expect(handler).not.toHaveBeenCalled();
  });
});

describe("close requests", () => {
  const flush = () => new Promise((resolve) => setTimeout(resolve, 0));

  it.each([
    ["a handler that does nothing closes the window", () => undefined, true],
    ["a handler that prevents keeps it", (e: { preventDefault(): void }) => e.preventDefault(), false],
    [
      "an async handler that prevents later keeps it",
      async (e: { preventDefault(): void }) => {
        await Promise.resolve();
        e.preventDefault();
      },
      false,
    ],
    [
      "a handler that throws keeps it",
      () => {
        throw new Error("unsaved work");
      },
      false,
    ],
  ])("%s", async (_name, handler, destroyed) => {
    const { bridge, sent } = fakeNative();
    vi.spyOn(console, "error").mockImplementation(() => undefined);
    await bridge.onCloseRequested(handler);
    expect(JSON.parse(sent[0].body as string)).toEqual({ event: closeRequestedEvent });
    bridge.deliver(closeRequestedEvent, null);
    await flush();
    expect(sent.some((s) => s.command === "plugin:window|destroy")).toBe(destroyed);
  });
});

describe("pickService", () => {
  it.each([
    [true, "desktop"],
    [false, "standalone"],
  ])("in desktop %s picks the %s form and builds only it", (inDesktop, expected) => {
    const built: string[] = [];
    const service = pickService(
      () => (built.push("desktop"), "desktop"),
      () => (built.push("standalone"), "standalone"),
      () => inDesktop,
    );
    expect(service).toBe(expected);
    expect(built).toEqual([expected]);
  });

  it("outside the program the page is not on the desktop", async () => {
    const { desktopBridge } = await import("./bridge");
    expect(desktopBridge.isDesktop()).toBe(false);
  });
});
