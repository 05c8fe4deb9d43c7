/**
 * The proofreader of one editor component, kept for the component's life. React's strict mode runs a
 * component's clean-up and set-up once more right after mounting; the proofreader is disposed only when
 * the component is really gone, so that a remount does not load the engine twice.
 */
import { useEffect, useRef } from "react";
import type { PreferenceStore } from "../../preferences/preferences";
import { createLazyProofreader } from "./lazyProofreader";
import type { Proofreader } from "./proofreader";

export function useProofreader(store: PreferenceStore): Proofreader {
  const proofreader = useRef<Proofreader | null>(null);
  const mounted = useRef(false);
  proofreader.current ??= createLazyProofreader(store);
  useEffect(() => {
    mounted.current = true;
    const current = proofreader.current!;
    return () => {
      mounted.current = false;
      setTimeout(() => {
        if (!mounted.current) void current.dispose();
      }, 0);
    };
  }, []);
  return proofreader.current;
}
