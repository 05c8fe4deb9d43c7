import { useEffect, useRef, useState } from "react";
import { makePop, MAX_FLYING_POPS, POP_FLIGHT_MS, popWait, type FlyingPop } from "./popcornHeap";
import type { SprintHeat, SprintPhase } from "./sprintClock";

/**
 * Kernels that pop out of the pot while the sprint runs, faster as it heats up: a chain of timers that
 * starts over when the phase or the heat changes. When the sprint stops every pop and timer goes.
 */
export function usePopcornPops(phase: SprintPhase, heat: SprintHeat, reducedMotion: boolean, random: () => number = Math.random): FlyingPop[] {
  const [pops, setPops] = useState<FlyingPop[]>([]);
  const flying = useRef<FlyingPop[]>([]);
  const landings = useRef(new Set<number>());
  const nextId = useRef(0);
  const active = phase === "running" && !reducedMotion;

  const show = (next: FlyingPop[]) => {
    flying.current = next;
    setPops(next);
  };

  // Pops in flight land on their own; stopping the sprint removes them with their timers.
  useEffect(() => {
    const pending = landings.current;
    const clear = () => {
      for (const id of pending) window.clearTimeout(id);
      pending.clear();
    };
    if (!active) {
      clear();
      if (flying.current.length > 0) show([]);
      return;
    }
    return clear;
  }, [active]);

  useEffect(() => {
    if (!active) return;
    let wait = 0;
    const schedule = () => {
      wait = window.setTimeout(() => {
        if (flying.current.length < MAX_FLYING_POPS) {
          const pop = makePop(nextId.current++, random);
          show([...flying.current, pop]);
          const landing = window.setTimeout(() => {
            landings.current.delete(landing);
            show(flying.current.filter((p) => p.id !== pop.id));
          }, POP_FLIGHT_MS);
          landings.current.add(landing);
        }
        schedule();
      }, popWait(heat, random()));
    };
    schedule();
    return () => window.clearTimeout(wait);
  }, [active, heat, random]);

  return pops;
}
