import { act, renderHook } from "@testing-library/react";
import { describe, expect, test } from "vitest";
import { memoryStore } from "../editor/proofreading/testing/memoryStore";
import { useSpellCheck } from "./useSpellCheck";

describe("useSpellCheck", () => {
  test("takes the stored switch after the first render and stores every flip", () => {
    const store = memoryStore({ "quillframe:writer:proofreading-enabled": "true" });
    const { result } = renderHook(() => useSpellCheck(store));
    expect(result.current.enabled).toBe(true);
    act(() => result.current.toggle());
    expect(result.current.enabled).toBe(false);
    expect(store.data["quillframe:writer:proofreading-enabled"]).toBe("false");
  });
});
