import { useId } from "react";

/** Gradient identifiers unique to one drawing, safe inside url(#…). */
export function useDrawingIds<K extends string>(names: readonly K[]): Record<K, string> {
  const base = useId().replace(/[^a-zA-Z0-9_-]/g, "");
  return Object.fromEntries(names.map((name) => [name, `sprint-${base}-${name}`])) as Record<K, string>;
}
