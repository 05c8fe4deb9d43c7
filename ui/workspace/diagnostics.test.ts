import { describe, expect, it, vi } from "vitest";
import type { DesktopBridge } from "../desktop/bridge";
import { forwardConsoleToLog, formatLogArguments } from "./diagnostics";
import { showLogFromMenu } from "./showLog";

function setup(desktop = true) {
  const logToNative = vi.fn(async () => undefined);
  const bridge = { isDesktop: () => desktop, logToNative, invoke: vi.fn() } as unknown as DesktopBridge;
  const original = { warn: vi.fn(), error: vi.fn() };
  const fakeConsole = { ...original };
  const win = new EventTarget();
  forwardConsoleToLog(fakeConsole as unknown as Console, win as unknown as Window, bridge);
  return { logToNative, fakeConsole, original, win, bridge };
}

describe("formatLogArguments", () => {
  const circular: Record<string, unknown> = {};
  circular.self = circular;
  const stacked = new Error("boom");
  stacked.stack = "Error: boom\n  at a\n  at b\n  at c\n  at d";
  const bare = new TypeError("bad");
  bare.stack = undefined;
  const hostile = { toJSON: () => { throw new Error("no"); }, toString: () => { throw new Error("no"); } };
  it.each<[string, unknown[], string]>([
    ["texts joined by one blank", ["writer:", "hello"], "writer: hello"],
    ["an error: first three stack lines", [stacked], "Error: boom |   at a |   at b"],
    ["an error without a stack", [bare], "TypeError: bad"],
    ["a record as JSON", [{ a: 1 }, [2]], '{"a":1} [2]'],
    ["a circular object as plain text", [circular], "[object Object]"],
    ["undefined as plain text", [undefined], "undefined"],
    ["an unprintable value", [hostile], "[unprintable]"],
  ])("%s", (_label, values, expected) => expect(formatLogArguments(values)).toBe(expected));
});

describe("forwardConsoleToLog", () => {
  it("one console.warn becomes one warning, after the previous console.warn ran", () => {
    const { logToNative, fakeConsole, original } = setup();
    fakeConsole.warn("writer: preference storage failed", { code: 22 });
    expect(original.warn).toHaveBeenCalledWith("writer: preference storage failed", { code: 22 });
    expect(logToNative.mock.calls).toEqual([["warn", 'writer: preference storage failed {"code":22}']]);
  });

  it.each<[string, (s: ReturnType<typeof setup>) => void, string]>([
    ["console.error", (s) => s.fakeConsole.error("desktop: could not show the log", "No such file"), "desktop: could not show the log No such file"],
    [
      "an uncaught error",
      (s) => s.win.dispatchEvent(Object.assign(new Event("error"), { message: "x is undefined", filename: "app.js", lineno: 12 })),
      "uncaught: x is undefined (app.js:12)",
    ],
    [
      "an unhandled rejection",
      (s) => s.win.dispatchEvent(Object.assign(new Event("unhandledrejection"), { reason: "nope" })),
      "unhandled rejection: nope",
    ],
    [
      "an inline script blocked by the policy",
      (s) =>
        s.win.dispatchEvent(
          Object.assign(new Event("securitypolicyviolation"), { blockedURI: "", effectiveDirective: "script-src-elem", sourceFile: "index.html", lineNumber: 3 }),
        ),
      "csp: blocked inline by script-src-elem (index.html:3)",
    ],
    [
      "a blocked address without a source file",
      (s) =>
        s.win.dispatchEvent(
          Object.assign(new Event("securitypolicyviolation"), { blockedURI: "https://evil.example/x.js", effectiveDirective: "script-src", sourceFile: "", lineNumber: 0 }),
        ),
      "csp: blocked https://evil.example/x.js by script-src (unknown:0)",
    ],
  ])("%s is logged as an error", (_label, act, message) => {
    const s = setup();
    act(s);
    expect(s.logToNative.mock.calls).toEqual([["error", message]]);
  });

  it("a failed send is swallowed without another console call", async () => {
    const s = setup();
    s.logToNative.mockRejectedValue(new Error("log facility down"));
    s.fakeConsole.error("first");
    await Promise.resolve();
    await Promise.resolve();
    expect(s.original.error).toHaveBeenCalledTimes(1);
    expect(s.logToNative).toHaveBeenCalledTimes(1);
  });

  it("does nothing outside the desktop shell", () => {
    const s = setup(false);
    s.fakeConsole.warn("x");
    expect(s.fakeConsole.warn).toBe(s.original.warn);
    expect(s.logToNative).not.toHaveBeenCalled();
  });
});

describe("showLogFromMenu", () => {
  it("a rejected show_log becomes one console error with the command's message", async () => {
    const error = vi.spyOn(console, "error").mockImplementation(() => undefined);
    const bridge = { invoke: vi.fn(async () => Promise.reject("Permission denied (os error 13)")) } as unknown as DesktopBridge;
    await showLogFromMenu(bridge);
    expect(bridge.invoke).toHaveBeenCalledWith("show_log");
    expect(error.mock.calls).toEqual([["desktop: could not show the log", "Permission denied (os error 13)"]]);
    expect(formatLogArguments(error.mock.calls[0])).toBe("desktop: could not show the log Permission denied (os error 13)");
    error.mockRestore();
  });
});
