import { desktopBridge, type DesktopBridge } from "../desktop/bridge";
import type { ClosedFileChange } from "./closedFileSend";

/**
 * Saved texts of linked scripts that were closed (another script opened, or the program quit) before
 * they reached the service. They are kept past the program's end so that the next start sends them,
 * whichever script it opens; one is forgotten once sent, or once its script is open again (the open
 * script's own sync sends it then).
 */
export interface UnsentSaves {
  put(change: ClosedFileChange): void;
  remove(path: string): void;
  all(): ClosedFileChange[];
}

/** Kept for the page's life only (the stand-alone page and tests). */
export function memoryUnsentSaves(): UnsentSaves {
  const kept = new Map<string, ClosedFileChange>();
  return {
    put: (change) => void kept.set(change.path, { ...change }),
    remove: (path) => void kept.delete(path),
    all: () => [...kept.values()].map((change) => ({ ...change })),
  };
}

const KEY = "quillframe.sync.unsentSaves";

function isChange(value: unknown): value is ClosedFileChange {
  if (value === null || typeof value !== "object") return false;
  const v = value as Record<string, unknown>;
  return (
    typeof v.path === "string" &&
    typeof v.draftId === "string" &&
    typeof v.userId === "string" &&
    typeof v.text === "string" &&
    (v.base === undefined || typeof v.base === "string")
  );
}

/**
 * Kept in the page's own storage of this program (its data folder). A record that cannot be read is
 * dropped; one that cannot be written (the storage is full) stays in memory, and that script's save
 * goes up when it is next opened, as it did before.
 */
export function storedUnsentSaves(storage: Storage): UnsentSaves {
  const memory = memoryUnsentSaves();
  const read = (): Map<string, ClosedFileChange> => {
    const kept = new Map<string, ClosedFileChange>();
    try {
      const parsed: unknown = JSON.parse(storage.getItem(KEY) ?? "[]");
      if (Array.isArray(parsed)) for (const change of parsed) if (isChange(change)) kept.set(change.path, change);
    } catch {
      // An unreadable record is no saved change: the file still holds it, and its next open sends it.
    }
    for (const change of memory.all()) kept.set(change.path, change);
    return kept;
  };
  const write = (kept: Map<string, ClosedFileChange>): boolean => {
    try {
      if (kept.size === 0) storage.removeItem(KEY);
      else storage.setItem(KEY, JSON.stringify([...kept.values()]));
      return true;
    } catch {
      return false;
    }
  };
  return {
    put(change) {
      const kept = read();
      kept.set(change.path, change);
      if (write(kept)) return;
      // Too large with the agreed text beside it: the save itself matters more than telling it apart later.
      if (change.base !== undefined) {
        const { base: _base, ...alone } = change;
        kept.set(change.path, alone);
        if (write(kept)) return;
      }
      memory.put(change);
    },
    remove(path) {
      memory.remove(path);
      const kept = read();
      if (kept.delete(path)) write(kept);
    },
    all: () => [...read().values()],
  };
}

/** The program's kept record; the stand-alone page keeps nothing past its life. */
export function createUnsentSaves(bridge: DesktopBridge = desktopBridge): UnsentSaves {
  if (!bridge.isDesktop()) return memoryUnsentSaves();
  try {
    return storedUnsentSaves(window.localStorage);
  } catch {
    return memoryUnsentSaves();
  }
}
