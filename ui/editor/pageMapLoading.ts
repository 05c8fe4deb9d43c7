/**
 * The page map's code (the whole screenplay layout behind it) kept out of the start-up script: the first
 * parse asks for it, after the editor has been drawn, and every later parse finds it loaded.
 */
type PageMapModule = typeof import("../layout/pageMap");

/** How the parse reaches the page map's code: loaded at once when it is there, else on request. */
export interface PageMapCode {
  /** The code when it is already loaded (then a parse needs no wait). */
  loaded(): PageMapModule | null;
  /** Loads the code (once; a failed load is tried again on the next call). */
  load(): Promise<PageMapModule>;
}

let loaded: PageMapModule | null = null;
let pending: Promise<PageMapModule> | null = null;

export const pageMapCode: PageMapCode = {
  loaded: () => loaded,
  load() {
    if (loaded) return Promise.resolve(loaded);
    pending ??= import("../layout/pageMap").then(
      (module) => (loaded = module),
      (error: unknown) => {
        pending = null;
        throw error;
      },
    );
    return pending;
  },
};
