/**
 * The spelling engine: Harper's worker linter over its slim WebAssembly build, which the page serves
 * from its own origin. The engine file is fetched once per page and handed to the worker as an
 * in-memory resource, so the worker never reaches past the page's own files.
 */

/** What is read of one of Harper's findings; every object is released with free(). */
export interface HarperSpan {
  start: number;
  end: number;
  free(): void;
}
export interface HarperSuggestion {
  kind(): number;
  get_replacement_text(): string;
  free(): void;
}
export interface HarperLint {
  span(): HarperSpan;
  lint_kind(): string;
  get_problem_text(): string;
  message(): string;
  suggestions(): HarperSuggestion[];
  free(): void;
}

/** Harper's suggestion kinds. */
export const SUGGESTION_REPLACE = 0;
export const SUGGESTION_REMOVE = 1;
export const SUGGESTION_INSERT_AFTER = 2;

export interface LintOptions {
  language: "plaintext";
  dedup: boolean;
  isolateEnglish: boolean;
}

/** The part of Harper's linter the proofreader uses. */
export interface SpellingEngine {
  setup(): Promise<void>;
  setLintConfig(config: Record<string, boolean | null>): Promise<void>;
  importWords(words: string[]): Promise<void>;
  lint(text: string, options: LintOptions): Promise<HarperLint[]>;
  dispose(): Promise<void>;
}

/** Makes a new engine (its worker starts at once); fails when the engine file cannot be had. */
export type EngineFactory = () => Promise<SpellingEngine>;

/** Where the page serves the engine file (copied there at build time, see vite.config.ts). */
export const ENGINE_ASSET_PATH = "/proofreading/harper_wasm_slim_bg.wasm";

export interface HarperFactoryOptions {
  assetUrl?: string;
  fetch?: (url: string) => Promise<Response>;
  loadHarper?: () => Promise<typeof import("harper.js")>;
}

/**
 * The factory of the page. The engine file's in-memory copy serves every later load; a failed fetch
 * is forgotten so that the next load fetches again.
 */
export function createHarperFactory(options: HarperFactoryOptions = {}): EngineFactory {
  const assetUrl = options.assetUrl ?? ENGINE_ASSET_PATH;
  const fetchFile = options.fetch ?? ((url: string) => fetch(url));
  const loadHarper = options.loadHarper ?? (() => import("harper.js"));
  let resource: Promise<string> | null = null;

  const engineResource = () => {
    if (resource) return resource;
    const pending = (async () => {
      const response = await fetchFile(assetUrl);
      if (!response.ok) throw new Error(`Proofreading model request failed: HTTP ${response.status}`);
      const bytes = await response.arrayBuffer();
      return URL.createObjectURL(new Blob([bytes], { type: "application/wasm" }));
    })();
    resource = pending;
    pending.catch(() => {
      if (resource === pending) resource = null;
    });
    return pending;
  };

  return async () => {
    const harper = await loadHarper();
    const url = await engineResource();
    // The resource's name says nothing of the build, so the flavour is given.
    const binary = harper.createBinaryModuleFromUrl(url, "slim");
    return new harper.WorkerLinter({ binary }) as unknown as SpellingEngine;
  };
}

/** The one factory of this page: the engine file is fetched once however many editors there are. */
let pageFactory: EngineFactory | null = null;
export function pageEngineFactory(): EngineFactory {
  pageFactory ??= createHarperFactory();
  return pageFactory;
}
