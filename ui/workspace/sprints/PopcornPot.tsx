import type { CSSProperties } from "react";
import { HEAP_PUFFS, heapCount, heapProgress, lidLift, steamWisps } from "./popcornHeap";
import { drawingHeat } from "./sprintClock";
import { wobbleStyle, type SprintDisplayProps } from "./SprintDisplay";
import { useDrawingIds } from "./drawingIds";
import { useReducedMotion } from "./reducedMotion";
import { usePopcornPops } from "./usePopcornPops";

const GRADIENTS = ["copper"] as const;
const FLAMES = [
  [26, 0],
  [32, 0.07],
  [38, 0.14],
] as const;

export function Puff({ x, y, className }: { x: number; y: number; className?: string }) {
  return (
    <g className={className} transform={`translate(${x} ${y})`}>
      <circle cx={-0.9} cy={0.3} r={1.3} fill="#fffaf0" />
      <circle cx={0.9} cy={0.2} r={1.25} fill="#fff4d6" />
      <circle cx={0} cy={-0.8} r={1.2} fill="#fdecc8" />
      <circle cx={0.2} cy={0.1} r={0.5} fill="#fbbf24" />
    </g>
  );
}

/** A pot that fills with popcorn as the time passes; its lid blasts off at the end. */
export function PopcornPot({ phase, fraction, remainingSeconds }: SprintDisplayProps) {
  const ids = useDrawingIds(GRADIENTS);
  const reducedMotion = useReducedMotion();
  const heat = drawingHeat(phase, remainingSeconds);
  const count = heapCount(heapProgress(phase, fraction));
  const pops = usePopcornPops(phase, heat, reducedMotion);
  const steam = steamWisps(phase, heat);
  const style = wobbleStyle(heat, remainingSeconds);
  return (
    <svg
      className="sprint-popcorn"
      data-testid="sprint-popcorn-pot"
      data-phase={phase}
      data-heat={heat}
      data-heap={count}
      data-pops={pops.length}
      viewBox="12 0 40 26"
      width={37}
      height={24}
      style={style}
      aria-hidden="true"
    >
      <defs>
        <linearGradient id={ids.copper} x1="0" y1="0" x2="0" y2="1">
          <stop offset="0" stopColor="#ea8a4c" />
          <stop offset="0.55" stopColor="#c2410c" />
          <stop offset="1" stopColor="#7c2d12" />
        </linearGradient>
      </defs>
      <line x1={18} y1={25.4} x2={46} y2={25.4} stroke="#57534e" strokeWidth={0.8} strokeLinecap="round" />
      {phase === "running" &&
        FLAMES.map(([x, delay]) => (
          <path key={x} className="sprint-popcorn-flame" style={{ animationDelay: `${delay}s` }} d={`M${x - 1.4} 25 Q${x} 21.4 ${x + 1.4} 25 Z`} fill="#3b82f6" />
        ))}
      <g className="sprint-popcorn-body">
        <g className="sprint-popcorn-heap">
          {HEAP_PUFFS.slice(0, count).map(([x, y], i) => (
            <Puff key={i} x={x} y={y} className="sprint-popcorn-puff" />
          ))}
        </g>
        <path d="M19 12 L45 12 L43.5 23 Q43.2 24 42 24 L22 24 Q20.8 24 20.5 23 Z" fill={`url(#${ids.copper})`} />
        <rect x={18.2} y={11.2} width={27.6} height={1.8} rx={0.9} fill="#9a3412" />
        <path d="M19.5 14.5 Q15.5 14.5 15.5 16.5" fill="none" stroke="#7c2d12" strokeWidth={1.3} strokeLinecap="round" />
        <path d="M44.5 14.5 Q48.5 14.5 48.5 16.5" fill="none" stroke="#7c2d12" strokeWidth={1.3} strokeLinecap="round" />
        <g className="sprint-popcorn-lid-lift" style={{ transform: `translateY(${lidLift(count)}px)` }}>
          <g className="sprint-popcorn-lid">
            <path d="M18.6 11 Q32 5.6 45.4 11 Z" fill="#a8a29e" stroke="#78716c" strokeWidth={0.5} />
            <rect x={30.6} y={6.6} width={2.8} height={1.5} rx={0.6} fill="#57534e" />
          </g>
        </g>
      </g>
      {steam.left && <path className="sprint-popcorn-steam sprint-popcorn-steam-left" d="M24 9 q-1.2 -2 0 -4 q1.2 -2 0 -4" fill="none" stroke="#d6d3d1" strokeWidth={0.7} strokeLinecap="round" />}
      {steam.right && <path className="sprint-popcorn-steam sprint-popcorn-steam-right" d="M40 9 q-1.2 -2 0 -4 q1.2 -2 0 -4" fill="none" stroke="#d6d3d1" strokeWidth={0.7} strokeLinecap="round" />}
      {pops.map((pop) => (
        <g key={pop.id} className="sprint-popcorn-pop" style={{ "--dx": `${pop.dx}px` } as CSSProperties}>
          <Puff x={pop.x} y={11} />
        </g>
      ))}
    </svg>
  );
}
