import { act, cleanup, renderHook } from "@testing-library/react";
import { readFileSync } from "node:fs";
import { afterEach, describe, expect, it } from "vitest";
import { useBooleanPreference, useEditorTheme } from "./themeHooks";
import { EDITOR_THEMES, EDITOR_THEME_KEY, LIGHT_EDITOR_THEMES, DARK_EDITOR_THEMES } from "./themeIds";
import type { PreferenceStore } from "../preferences/preferences";

afterEach(cleanup);

function memoryStore(initial: Record<string, string> = {}) {
  const data = new Map(Object.entries(initial));
  const writes: [string, string][] = [];
  const store: PreferenceStore = {
    read: (k) => data.get(k) ?? null,
    write: (k, v) => {
      writes.push([k, v]);
      data.set(k, v);
    },
  };
  return { store, writes };
}

const brokenStore: PreferenceStore = {
  read: () => {
    throw new Error("storage disabled");
  },
  write: () => {
    throw new Error("storage disabled");
  },
};

describe("stored editor theme", () => {
  it.each([
    ["nothing stored", undefined, "dark"],
    ["a known theme", "ocean", "ocean"],
    ["the old name of Aurora", "redgreen", "aurora"],
    ["an unknown theme is ignored", "neon", "dark"],
    ["a theme id in another case is unknown", "Light", "dark"],
  ])("%s", (_name, stored, shown) => {
    const { store, writes } = memoryStore(stored === undefined ? {} : { [EDITOR_THEME_KEY]: stored });
    const { result } = renderHook(() => useEditorTheme(store));
    expect(result.current[0]).toBe(shown);
    expect(writes).toEqual([]); // reading never rewrites, "redgreen" included
  });

  it("takes a chosen theme at once and stores its id", () => {
    const { store, writes } = memoryStore({ [EDITOR_THEME_KEY]: "redgreen" });
    const { result } = renderHook(() => useEditorTheme(store));
    act(() => result.current[1]("paper"));
    expect(result.current[0]).toBe("paper");
    expect(writes).toEqual([[EDITOR_THEME_KEY, "paper"]]);
  });

  it("still changes the theme when the storage throws", () => {
    const { result } = renderHook(() => useEditorTheme(brokenStore));
    expect(result.current[0]).toBe("dark");
    act(() => result.current[1]("solarized"));
    expect(result.current[0]).toBe("solarized");
  });
});

describe("switch preferences", () => {
  const pref = { key: "quillframe:writer:fit-width", defaultValue: false };
  it.each([
    ["true", false, true],
    ["false", true, false],
    ["yes", false, false],
    ["yes", true, true],
    ["TRUE", false, false],
    ["1", true, true],
  ])("a stored %j with default %s reads as %s", (stored, defaultValue, value) => {
    const { store } = memoryStore({ [pref.key]: stored });
    expect(renderHook(() => useBooleanPreference({ ...pref, defaultValue }, store)).result.current[0]).toBe(value);
  });

  it("stores a flipped switch as text and toggles even when the storage throws", () => {
    const { store, writes } = memoryStore();
    const { result } = renderHook(() => useBooleanPreference(pref, store));
    act(() => result.current[1](true));
    expect([result.current[0], writes]).toEqual([true, [[pref.key, "true"]]]);
    const broken = renderHook(() => useBooleanPreference(pref, brokenStore));
    act(() => broken.result.current[1](true));
    expect(broken.result.current[0]).toBe(true);
  });
});

describe("theme list and style sheet", () => {
  const css = readFileSync("ui/themes/themeVariables.css", "utf8");
  it("groups every theme as light or dark exactly once", () => {
    expect([...LIGHT_EDITOR_THEMES, ...DARK_EDITOR_THEMES].sort()).toEqual([...EDITOR_THEMES].sort());
  });
  it.each(EDITOR_THEMES.filter((t) => t !== "dark"))("has a rule for %s", (id) => {
    expect(css).toContain(`.writer-fountain-theme[data-theme="${id}"] {`);
  });
  it("gives Aurora a readable light text colour", () => {
    const aurora = css.split('[data-theme="aurora"] {')[1].split("}")[0];
    expect(aurora).toContain("--fountain-text: #ecfdf3;");
  });
});
