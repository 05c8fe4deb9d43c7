/**
 * A part of the page that the first paint does not show (a dialog, a sheet behind another mode, a
 * timer drawing), kept out of the start-up script: its module loads once the page has painted and is
 * idle, or at once when the part is needed before that. Until it is there the part draws nothing, which
 * is what a closed dialog or a hidden sheet draws anyway; once loaded, every later mount draws it in
 * the same render.
 */
import { createElement, useEffect, useState, type ComponentType } from "react";
import { afterPaintWhenIdle } from "../scheduling/idleTime";
import { loadOnce } from "../scheduling/loadOnce";

/** How long after the first paint a part waits for an idle moment before loading anyway. */
const LOAD_IDLE_TIMEOUT_MS = 300;

export interface LazyPart<P extends object> {
  /** Draws the part once its module is loaded (nothing before). */
  Part: ComponentType<P>;
  /** Loads the module now (once); resolves to the component. */
  load: () => Promise<ComponentType<P>>;
  /** The component when its module is already loaded. */
  loaded: () => ComponentType<P> | null;
}

export interface LazyPartOptions<P> {
  /** The part's name in the log when its module cannot load. */
  name: string;
  /** Whether these properties need the part drawn now (an open dialog): it then loads without waiting. */
  neededNow?: (props: P) => boolean;
  /** Resolves when a part that is not needed yet may load (default: after the paint, when idle). */
  whenIdle?: () => Promise<void>;
}

export function lazyPart<P extends object>(importer: () => Promise<ComponentType<P>>, options: LazyPartOptions<P>): LazyPart<P> {
  // After a failed load, a later mount (the part guard's "Try again") asks again.
  const { load, loaded } = loadOnce(importer);
  const whenIdle = options.whenIdle ?? (() => afterPaintWhenIdle(LOAD_IDLE_TIMEOUT_MS));

  function Part(props: P) {
    const [state, setState] = useState<{ component: ComponentType<P> | null; error?: unknown }>(() => ({ component: loaded() }));
    const needed = options.neededNow?.(props) ?? false;
    const waiting = state.component === null && state.error === undefined;
    useEffect(() => {
      if (!waiting) return;
      let live = true;
      const start = needed ? Promise.resolve() : whenIdle();
      start
        .then(load)
        .then(
          (loadedComponent) => live && setState({ component: loadedComponent }),
          (error: unknown) => live && setState({ component: null, error }),
        );
      return () => {
        live = false;
      };
    }, [waiting, needed]);
    // The part guard around the part shows its notice and offers to try again.
    if (state.error !== undefined) throw new Error(`page: ${options.name} could not be loaded`, { cause: state.error });
    return state.component ? createElement(state.component, props) : null;
  }
  Part.displayName = `Lazy(${options.name})`;

  return { Part, load, loaded };
}
