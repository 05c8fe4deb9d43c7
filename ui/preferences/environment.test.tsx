import { act, cleanup, render, screen } from "@testing-library/react";
import { useState } from "react";
import { afterEach, describe, expect, it, vi } from "vitest";
import { usePreferenceStore, WriterEnvironmentProvider } from "./environment";
import {
  readBooleanPreference,
  writeBooleanPreference,
  type BooleanPreference,
  type PreferenceStore,
} from "./preferences";

const SWITCH: BooleanPreference = { key: "quillframe:writer:fit-width", defaultValue: false };

const throwingStore: PreferenceStore = {
  read() {
    throw new Error("storage disabled");
  },
  write() {
    throw new Error("quota exceeded");
  },
};

afterEach(() => {
  cleanup();
  vi.restoreAllMocks();
  window.localStorage.clear();
});

function FitWidthSwitch() {
  const store = usePreferenceStore();
  const [on, setOn] = useState(() => readBooleanPreference(SWITCH, store));
  const toggle = () => {
    writeBooleanPreference(SWITCH, !on, store);
    setOn(!on);
  };
  return (
    <button type="button" onClick={toggle}>
      {on ? "fit on" : "fit off"}
    </button>
  );
}

describe("usePreferenceStore", () => {
  it("a throwing store still toggles for the page and warns once across re-renders", () => {
    const warn = vi.spyOn(console, "warn").mockImplementation(() => {});
    render(
      <WriterEnvironmentProvider value={{ preferences: throwingStore }}>
        <FitWidthSwitch />
      </WriterEnvironmentProvider>,
    );
    const button = screen.getByRole("button");
    expect(button.textContent).toBe("fit off");
    act(() => button.click());
    expect(button.textContent).toBe("fit on");
    act(() => button.click());
    expect(button.textContent).toBe("fit off");
    expect(warn).toHaveBeenCalledTimes(1);
    expect(warn.mock.calls[0][0]).toBe("writer: preference storage failed");
  });

  it("without environment preferences, the local storage is used", () => {
    render(<FitWidthSwitch />);
    act(() => screen.getByRole("button").click());
    expect(window.localStorage.getItem(SWITCH.key)).toBe("true");
  });
});
