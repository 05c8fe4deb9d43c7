import { cleanup } from "@testing-library/react";
import { afterEach, describe, expect, it, vi } from "vitest";
import {
  guardPreferenceStore,
  localPreferenceStore,
  readBooleanPreference,
  writeBooleanPreference,
  type BooleanPreference,
  type PreferenceStore,
} from "./preferences";

const SWITCH: BooleanPreference = { key: "quillframe:writer:fit-width", defaultValue: false };
const ON_BY_DEFAULT: BooleanPreference = { key: "quillframe:writer:screenplay-layout", defaultValue: true };

const throwingStore: PreferenceStore = {
  read() {
    throw new Error("storage disabled");
  },
  write() {
    throw new Error("quota exceeded");
  },
};

function storeWith(value: string | null): PreferenceStore {
  return { read: () => value, write: () => {} };
}

afterEach(() => {
  cleanup();
  vi.restoreAllMocks();
  window.localStorage.clear();
});

describe("boolean preferences", () => {
  it.each([
    ["true", false, true],
    ["false", true, false],
    ["TRUE", false, false],
    ["TRUE", true, true],
    ["1", false, false],
    ["0", true, true],
    ["", true, true],
    [null, true, true],
  ])("stored %j with default %s reads as %s", (stored, defaultValue, expected) => {
    expect(readBooleanPreference({ key: "k", defaultValue }, storeWith(stored))).toBe(expected);
  });

  it("no store, or a store that throws, reads as the default and drops writes", () => {
    expect(readBooleanPreference(ON_BY_DEFAULT, null)).toBe(true);
    expect(readBooleanPreference(ON_BY_DEFAULT, throwingStore)).toBe(true);
    expect(() => writeBooleanPreference(SWITCH, true, throwingStore)).not.toThrow();
    expect(() => writeBooleanPreference(SWITCH, true, null)).not.toThrow();
  });

  it("a switch is written as the text true or false", () => {
    writeBooleanPreference(SWITCH, true, localPreferenceStore);
    expect(window.localStorage.getItem(SWITCH.key)).toBe("true");
    writeBooleanPreference(SWITCH, false, localPreferenceStore);
    expect(window.localStorage.getItem(SWITCH.key)).toBe("false");
  });
});

describe("guarded store", () => {
  it("with local storage throwing on every call: reads answer null, writes are lost, one warning", () => {
    const failing = {
      getItem: () => {
        throw new Error("storage disabled");
      },
      setItem: () => {
        throw new Error("storage disabled");
      },
    } as unknown as Storage;
    vi.spyOn(window, "localStorage", "get").mockReturnValue(failing);
    const warn = vi.spyOn(console, "warn").mockImplementation(() => {});
    const store = guardPreferenceStore(localPreferenceStore);
    expect(store.read("a")).toBeNull();
    expect(store.read("b")).toBeNull();
    store.write("a", "true");
    expect(readBooleanPreference(ON_BY_DEFAULT, store)).toBe(true);
    expect(warn).toHaveBeenCalledTimes(1);
    expect(warn.mock.calls[0][0]).toBe("writer: preference storage failed");
  });

  it("each guarded store warns once of its own", () => {
    const warn = vi.spyOn(console, "warn").mockImplementation(() => {});
    const first = guardPreferenceStore(throwingStore);
    const second = guardPreferenceStore(throwingStore);
    first.write("a", "1");
    first.read("a");
    second.read("a");
    expect(warn).toHaveBeenCalledTimes(2);
  });

  it("a working store passes reads and writes through", () => {
    const store = guardPreferenceStore(localPreferenceStore);
    store.write("quillframe:writer:sprint-style", "calm");
    expect(store.read("quillframe:writer:sprint-style")).toBe("calm");
    expect(store.read("missing")).toBeNull();
  });
});
