import { useCallback, useEffect, useRef, useState } from "react";
import type { SprintAppearance } from "./appearances";
import { prefersReducedMotion } from "./reducedMotion";
import {
  commitDuration,
  endCelebration,
  initialSprintClock,
  pauseSprint,
  resetSprint,
  SPRINT_TICK_MS,
  startSprint,
  tickSprint,
  type SprintClock,
} from "./sprintClock";

export interface FinaleRequest {
  appearance: SprintAppearance;
  origin: { x: number; y: number };
  reducedMotion: boolean;
}

export interface SprintClockControls {
  clock: SprintClock;
  finale: FinaleRequest | null;
  start(): void;
  pause(): void;
  reset(): void;
  setDurationText(text: string): void;
  commitDurationText(): void;
  finaleDone(): void;
}

type Box = () => DOMRect | null;

function finaleOrigin(appearance: SprintAppearance, drawingBox: Box, panelBox: Box): { x: number; y: number } {
  const box = drawingBox() ?? panelBox();
  if (!box) return { x: window.innerWidth / 2, y: 0 };
  const at = appearance.finaleOrigin ?? { x: 0.5, y: 0.5 };
  return { x: box.left + box.width * at.x, y: box.top + box.height * at.y };
}

/**
 * The sprint's countdown, its end and its celebration. `appearance` is read when the sprint ends, so the
 * celebration is that of the appearance current at that moment.
 */
export function useSprintClock(appearance: SprintAppearance, drawingBox: Box, panelBox: Box): SprintClockControls {
  const [clock, setClock] = useState(initialSprintClock);
  const [finale, setFinale] = useState<FinaleRequest | null>(null);
  const latest = useRef({ clock, appearance, drawingBox, panelBox });
  latest.current = { clock, appearance, drawingBox, panelBox };
  const celebration = useRef(0);
  const keptAside = useRef<FinaleRequest | null>(null);

  const update = useCallback((next: SprintClock) => {
    latest.current.clock = next;
    setClock(next);
  }, []);

  const complete = useCallback(
    (ended: SprintClock) => {
      update(ended);
      const { appearance: current, drawingBox: drawing, panelBox: panel } = latest.current;
      if (current.Finale) {
        const request = { appearance: current, origin: finaleOrigin(current, drawing, panel), reducedMotion: prefersReducedMotion() };
        // A sprint that ends in a hidden window is celebrated when the writer comes back.
        if (document.hidden) keptAside.current = request;
        else setFinale(request);
      }
      window.clearTimeout(celebration.current);
      celebration.current = window.setTimeout(() => update(endCelebration(latest.current.clock)), current.celebrationMs);
    },
    [update],
  );

  useEffect(() => {
    if (!clock.running) return;
    const timer = window.setInterval(() => {
      const step = tickSprint(latest.current.clock, Date.now());
      if (step.completed) complete(step.clock);
      else update(step.clock);
    }, SPRINT_TICK_MS);
    return () => window.clearInterval(timer);
  }, [clock.running, complete, update]);

  useEffect(() => {
    const shown = () => {
      if (document.hidden || !keptAside.current) return;
      setFinale(keptAside.current);
      keptAside.current = null;
    };
    document.addEventListener("visibilitychange", shown);
    return () => {
      document.removeEventListener("visibilitychange", shown);
      window.clearTimeout(celebration.current);
    };
  }, []);

  return {
    clock,
    finale,
    start: () => update(startSprint(latest.current.clock, Date.now())),
    pause: () => {
      const step = pauseSprint(latest.current.clock, Date.now());
      if (step.completed) complete(step.clock);
      else update(step.clock);
    },
    reset: () => update(resetSprint(latest.current.clock)),
    setDurationText: (text) => update({ ...latest.current.clock, durationText: text }),
    commitDurationText: () => update(commitDuration(latest.current.clock, latest.current.clock.durationText)),
    finaleDone: useCallback(() => setFinale(null), []),
  };
}
