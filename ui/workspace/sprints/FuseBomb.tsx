import { useEffect, useRef } from "react";
import { burningFraction, FUSE_LENGTH, FUSE_PATH, fuseDashOffset, sparkTransform } from "./fuseGeometry";
import { drawingHeat } from "./sprintClock";
import { wobbleStyle, type SprintDisplayProps } from "./SprintDisplay";
import { useDrawingIds } from "./drawingIds";

const GRADIENTS = ["shell", "glow"] as const;

/** A bomb whose fuse burns down with the time left; it blows up when the sprint is done. */
export function FuseBomb({ phase, fraction, endAt, totalMs, remainingSeconds }: SprintDisplayProps) {
  const ids = useDrawingIds(GRADIENTS);
  const cordRef = useRef<SVGPathElement>(null);
  const sparkRef = useRef<SVGGElement>(null);
  const heat = drawingHeat(phase, remainingSeconds);
  const burning = phase === "running" && endAt !== null && totalMs > 0;
  const r = burning ? burningFraction(endAt, totalMs, Date.now()) : fraction;
  const state = phase === "done" ? "exploded" : phase;
  const lit = phase === "running" || phase === "paused";

  // Between the panel's ticks the cord burns frame by frame, set straight on the elements.
  useEffect(() => {
    if (!burning || typeof window.requestAnimationFrame !== "function") return;
    let frame = 0;
    const burn = () => {
      const now = burningFraction(endAt, totalMs, Date.now());
      cordRef.current?.setAttribute("stroke-dashoffset", fuseDashOffset(now));
      sparkRef.current?.setAttribute("transform", sparkTransform(now));
      frame = window.requestAnimationFrame(burn);
    };
    frame = window.requestAnimationFrame(burn);
    return () => window.cancelAnimationFrame(frame);
  }, [burning, endAt, totalMs]);

  const style = wobbleStyle(heat, remainingSeconds);
  return (
    <svg
      className="sprint-fuse"
      data-testid="sprint-fuse-bomb"
      data-state={state}
      data-heat={heat}
      data-fuse-remaining={Math.min(1, Math.max(0, r)).toFixed(3)}
      viewBox="0 0 64 26"
      width={58}
      height={24}
      style={style}
      aria-hidden="true"
    >
      <defs>
        <radialGradient id={ids.shell} cx="0.35" cy="0.35" r="0.75">
          <stop offset="0" stopColor="#57534e" />
          <stop offset="0.55" stopColor="#1c1917" />
          <stop offset="1" stopColor="#0c0a09" />
        </radialGradient>
        <radialGradient id={ids.glow}>
          <stop offset="0" stopColor="#fff7d6" />
          <stop offset="0.35" stopColor="#fbbf24" />
          <stop offset="0.7" stopColor="#f97316" stopOpacity="0.7" />
          <stop offset="1" stopColor="#f97316" stopOpacity="0" />
        </radialGradient>
      </defs>
      {state === "exploded" ? (
        <g className="sprint-fuse-aftermath">
          <ellipse className="sprint-fuse-crater" cx={51} cy={23} rx={10} ry={2.4} fill="#292524" />
          {[0, 1, 2].map((i) => (
            <circle key={i} className={`sprint-fuse-smoke sprint-fuse-smoke-${i + 1}`} cx={45 + i * 6} cy={15 - (i % 2) * 2} r={3.2} fill="#a8a29e" />
          ))}
          <circle className="sprint-fuse-pop" cx={51} cy={16} r={8.5} fill={`url(#${ids.shell})`} />
          <circle className="sprint-fuse-flash" cx={51} cy={16} r={7} fill={`url(#${ids.glow})`} />
        </g>
      ) : (
        <>
          {lit && <path d={FUSE_PATH} fill="none" stroke="#78716c" strokeOpacity={0.35} strokeWidth={1} strokeDasharray="0.6 2.2" strokeLinecap="round" />}
          <path
            ref={cordRef}
            className="sprint-fuse-cord"
            d={FUSE_PATH}
            fill="none"
            stroke="#d4b483"
            strokeWidth={1.7}
            strokeLinecap="round"
            strokeDasharray={`${FUSE_LENGTH} ${FUSE_LENGTH}`}
            strokeDashoffset={fuseDashOffset(r)}
          />
          <g className="sprint-fuse-body">
            <circle className="sprint-fuse-rim" cx={51} cy={16} r={9.3} fill="none" stroke="#ef4444" strokeWidth={1.2} />
            <circle cx={51} cy={16} r={8.5} fill={`url(#${ids.shell})`} />
            <ellipse cx={47.6} cy={12.4} rx={2.2} ry={1.3} fill="#ffffff" fillOpacity={0.35} transform="rotate(-35 47.6 12.4)" />
            <rect x={41} y={6.2} width={4.6} height={3.6} rx={0.8} fill="#44403c" transform="rotate(35 43.3 8)" />
          </g>
          {lit && (
            <g ref={sparkRef} className="sprint-fuse-spark" transform={sparkTransform(r)}>
              <g className="sprint-fuse-spark-core">
                <circle r={4.2} fill={`url(#${ids.glow})`} />
                <g className="sprint-fuse-rays" stroke="#fde68a" strokeWidth={0.6} strokeLinecap="round">
                  <line x1={0} y1={-2.2} x2={0} y2={-3.6} />
                  <line x1={0} y1={2.2} x2={0} y2={3.6} />
                  <line x1={-2.2} y1={0} x2={-3.6} y2={0} />
                  <line x1={2.2} y1={0} x2={3.6} y2={0} />
                </g>
                <circle r={1.2} fill="#ffffff" />
              </g>
              <circle className="sprint-fuse-ember sprint-fuse-ember-1" r={0.6} fill="#fbbf24" />
              <circle className="sprint-fuse-ember sprint-fuse-ember-2" r={0.5} fill="#fb923c" />
              <circle className="sprint-fuse-ember sprint-fuse-ember-3" r={0.45} fill="#fde68a" />
            </g>
          )}
        </>
      )}
    </svg>
  );
}
