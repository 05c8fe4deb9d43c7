/**
 * The page map's code (the whole screenplay layout behind it) kept out of the start-up script: the first
 * parse asks for it, after the editor has been drawn, and every later parse finds it loaded.
 */
import { loadOnce, type LoadedOnDemand } from "../scheduling/loadOnce";

/** How the parse reaches the page map's code: loaded at once when it is there, else on request. */
export type PageMapCode = LoadedOnDemand<typeof import("../layout/pageMap")>;

export const pageMapCode: PageMapCode = loadOnce(() => import("../layout/pageMap"));
