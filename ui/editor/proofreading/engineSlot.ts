/**
 * One proofreader's engine: loaded on first request and kept for the editor's life. One load is pending
 * at a time; a load that fails or outlasts its time-out is followed by a cool-down in which no new
 * load starts.
 */
import type { PreferenceStore } from "../../preferences/preferences";
import type { EngineFactory, SpellingEngine } from "./harperEngine";
import { readModelCached, readUserDictionary, writeModelCached } from "./proofreadingPreferences";
import { SCREENWRITING_WORDS } from "./screenwritingWords";

export const ENGINE_LOAD_TIMEOUT_MS = 120_000;
export const ENGINE_RETRY_COOL_DOWN_MS = 30_000;

/**
 * The engine's rules about blanks, switched off: the masked script is full of blanks where cues, notes
 * and markup were, and each of their findings would cross from the worker to the page only to be
 * dropped (only spelling and typo findings become marks).
 */
const BLANK_RULES_OFF = { NoFrenchSpaces: false, Spaces: false };

export interface EngineSlot {
  /** The pending or loaded engine; a new load when there is none and the cool-down is over. */
  request(): Promise<SpellingEngine>;
  /** True while a load runs on a computer that has never loaded the engine. */
  readonly downloading: boolean;
  /** True once the engine has been asked for. */
  readonly requested: boolean;
  /** Ends the engine's worker once its load is over (a failed load leaves nothing to end). */
  dispose(): Promise<void>;
}

export interface EngineSlotOptions {
  factory: EngineFactory;
  store: PreferenceStore;
  now?: () => number;
  timeoutMs?: number;
  coolDownMs?: number;
}

async function quietDispose(engine: SpellingEngine): Promise<void> {
  try {
    await engine.dispose();
  } catch {
    // The worker is going away anyway.
  }
}

export function createEngineSlot(options: EngineSlotOptions): EngineSlot {
  const { factory, store } = options;
  const now = options.now ?? (() => Date.now());
  const timeoutMs = options.timeoutMs ?? ENGINE_LOAD_TIMEOUT_MS;
  const coolDownMs = options.coolDownMs ?? ENGINE_RETRY_COOL_DOWN_MS;
  let engine: Promise<SpellingEngine> | null = null;
  let downloading = false;
  let retryAfter = 0;
  let requested = false;

  async function load(): Promise<SpellingEngine> {
    const created = await factory();
    try {
      await created.setup();
      await created.setLintConfig(BLANK_RULES_OFF);
      await created.importWords([...SCREENWRITING_WORDS, ...readUserDictionary(store)]);
      return created;
    } catch (error) {
      await quietDispose(created);
      throw error;
    }
  }

  function withTimeout(loading: Promise<SpellingEngine>): Promise<SpellingEngine> {
    return new Promise((resolve, reject) => {
      let timedOut = false;
      const timer = setTimeout(() => {
        timedOut = true;
        reject(new Error("Proofreading model load timed out"));
      }, timeoutMs);
      loading.then(
        (created) => {
          clearTimeout(timer);
          if (timedOut) void quietDispose(created);
          else resolve(created);
        },
        (error) => {
          clearTimeout(timer);
          reject(error);
        },
      );
    });
  }

  return {
    request() {
      requested = true;
      if (engine) return engine;
      if (now() < retryAfter) return Promise.reject(new Error("Proofreading retry is cooling down"));
      downloading = !readModelCached(store);
      const pending = withTimeout(load());
      engine = pending;
      pending.then(
        () => {
          downloading = false;
          writeModelCached(store);
        },
        () => {
          downloading = false;
          if (engine === pending) engine = null;
          retryAfter = now() + coolDownMs;
        },
      );
      return pending;
    },
    get downloading() {
      return downloading;
    },
    get requested() {
      return requested;
    },
    async dispose() {
      const pending = engine;
      if (!pending) return;
      let loaded: SpellingEngine;
      try {
        loaded = await pending;
      } catch {
        return;
      }
      await quietDispose(loaded);
    },
  };
}
