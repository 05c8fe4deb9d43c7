/** Code kept out of the start-up script, loaded when first asked for. */
export interface LoadedOnDemand<T> {
  /** The code when it is already loaded (then nothing needs to wait). */
  loaded(): T | null;
  /** Loads the code (once; a failed load is tried again on the next call). */
  load(): Promise<T>;
}

/** Loads what `importer` brings at most once at a time, keeping it once it is there. */
export function loadOnce<T>(importer: () => Promise<T>): LoadedOnDemand<T> {
  let loaded: T | null = null;
  let pending: Promise<T> | null = null;
  return {
    loaded: () => loaded,
    load() {
      if (loaded) return Promise.resolve(loaded);
      pending ??= importer().then(
        (module) => (loaded = module),
        (error: unknown) => {
          pending = null;
          throw error;
        },
      );
      return pending;
    },
  };
}
