import { useEffect, useRef, useState } from "react";
import { drawingHeat, type SprintPhase } from "./sprintClock";
import { wobbleStyle, type SprintDisplayProps } from "./SprintDisplay";
import { calloutX, gait, MARK_X, talentPositions, walked } from "./talentWalk";
import { Figure, Phone } from "./Figure";
import { SprintOverlay } from "./SprintOverlay";

const FLOOR = 24.6;
const FIGURE_SCALE = 0.58;
const CALLOUT_MS = 2600;

/** "Please send talent to set!" below the set, when a sprint starts from idle (not on resuming). */
function useTalentCall(phase: SprintPhase, set: React.RefObject<SVGSVGElement>) {
  const [call, setCall] = useState<{ x: number; y: number } | null>(null);
  const previous = useRef(phase);
  useEffect(() => {
    const was = previous.current;
    previous.current = phase;
    if (phase === "idle") {
      setCall(null);
      return;
    }
    if (was !== "idle" || phase !== "running" || !set.current) return;
    const box = set.current.getBoundingClientRect();
    setCall({ x: calloutX(box.left + box.width / 2, window.innerWidth), y: box.bottom + 12 });
    const timer = window.setTimeout(() => setCall(null), CALLOUT_MS);
    return () => window.clearTimeout(timer);
  }, [phase, set]);
  return call;
}

const RadioIcon = () => (
  <svg width="14" height="14" viewBox="0 0 16 16" aria-hidden="true">
    <rect x="3" y="5" width="10" height="10" rx="2" fill="none" stroke="currentColor" strokeWidth="1.5" />
    <line x1="5" y1="5" x2="11" y2="1" stroke="currentColor" strokeWidth="1.5" strokeLinecap="round" />
    <circle cx="8" cy="10" r="2" fill="currentColor" />
  </svg>
);

/**
 * A small film set on which two figures walk to their mark as the time passes. The empty set (before a
 * sprint) is drawn in light greys so that it reads on the dark toolbar.
 */
export function TalentSet({ phase, fraction, remainingSeconds }: SprintDisplayProps) {
  const ref = useRef<SVGSVGElement>(null);
  const heat = drawingHeat(phase, remainingSeconds);
  const w = walked(phase, fraction);
  const { woman, man } = talentPositions(w);
  const pace = gait(phase, heat);
  const call = useTalentCall(phase, ref);
  const done = phase === "done";
  const paused = phase === "paused";
  const style = wobbleStyle(heat, remainingSeconds);
  const extras = pace === "run" ? <TalentStrain /> : null;
  return (
    <>
      <svg
        ref={ref}
        className="sprint-talent"
        data-testid="sprint-talent-set"
        data-phase={phase}
        data-gait={pace}
        data-walked={w.toFixed(3)}
        viewBox="0 0 76 26"
        width={70}
        height={24}
        style={style}
        aria-hidden="true"
      >
        <line x1={0} y1={FLOOR} x2={76} y2={FLOOR} stroke="#a8a29e" strokeWidth={0.6} />
        <g stroke="#f59e0b" strokeWidth={0.9} strokeLinecap="round">
          <line x1={MARK_X - 1.6} y1={FLOOR - 0.9} x2={MARK_X + 1.6} y2={FLOOR + 0.9} />
          <line x1={MARK_X - 1.6} y1={FLOOR + 0.9} x2={MARK_X + 1.6} y2={FLOOR - 0.9} />
        </g>
        {done && <path className="sprint-talent-beam" d={`M61 8.6 L${MARK_X - 7} ${FLOOR} L${MARK_X + 7} ${FLOOR} L64 9.6 Z`} fill="#fef3c7" fillOpacity={0.45} />}
        <g className="sprint-talent-lamp-stand">
          <line x1={63} y1={9} x2={63} y2={FLOOR} stroke="#a8a29e" strokeWidth={0.8} />
          <line x1={60.5} y1={FLOOR} x2={63} y2={21} stroke="#a8a29e" strokeWidth={0.6} />
          <line x1={65.5} y1={FLOOR} x2={63} y2={21} stroke="#a8a29e" strokeWidth={0.6} />
          <rect x={60.6} y={5.6} width={4.8} height={4} rx={0.8} fill="#78716c" transform="rotate(-25 63 7.6)" />
          <circle className="sprint-talent-lamp" data-lit={done ? "true" : "false"} cx={61.8} cy={8.6} r={1.3} fill={done ? "#fef9c3" : "#d6d3d1"} />
        </g>
        <g className="sprint-talent-camera">
          <line x1={71} y1={15} x2={68.6} y2={FLOOR} stroke="#a8a29e" strokeWidth={0.6} />
          <line x1={71} y1={15} x2={73.4} y2={FLOOR} stroke="#a8a29e" strokeWidth={0.6} />
          <line x1={71} y1={15} x2={71} y2={FLOOR} stroke="#a8a29e" strokeWidth={0.6} />
          <circle cx={69.6} cy={8.4} r={2} fill="#57534e" stroke="#d6d3d1" strokeWidth={0.4} />
          <circle cx={73} cy={8.4} r={2} fill="#57534e" stroke="#d6d3d1" strokeWidth={0.4} />
          <rect x={67.6} y={10.4} width={6.8} height={4.6} rx={0.7} fill="#57534e" stroke="#d6d3d1" strokeWidth={0.4} />
          <path d="M67.6 11.6 L65.4 10.8 L65.4 14.6 L67.6 13.8 Z" fill="#78716c" />
          <circle className={done ? "sprint-talent-tally" : undefined} cx={73.3} cy={11.5} r={0.55} fill={done ? "#ef4444" : "#a8a29e"} />
        </g>
        <Figure
          kind="woman"
          testId="sprint-talent-woman"
          x={woman}
          y={FLOOR}
          scale={FIGURE_SCALE}
          moving
          hidden={phase === "idle"}
          className={`sprint-rig--${pace}${paused ? " sprint-rig--tap" : ""}`}
        >
          {extras}
        </Figure>
        <Figure
          kind="man"
          testId="sprint-talent-man"
          x={man}
          y={FLOOR}
          scale={FIGURE_SCALE}
          moving
          hidden={phase === "idle"}
          className={`sprint-rig--${pace}${paused ? " sprint-rig--phone" : ""}`}
          item={paused ? <Phone /> : undefined}
        >
          {extras}
        </Figure>
      </svg>
      {call && (
        <SprintOverlay testId="sprint-talent-callout">
          <div className="sprint-talent-callout" style={{ left: call.x, top: call.y }}>
            <RadioIcon />
            <span>Please send talent to set!</span>
          </div>
        </SprintOverlay>
      )}
    </>
  );
}

/** Speed lines behind a running figure, and a drop of sweat. */
const TalentStrain = () => (
  <>
    <g className="sprint-talent-speed" stroke="#a8a29e" strokeWidth={0.6} strokeLinecap="round">
      <line x1={-6} y1={-20} x2={-11} y2={-20} />
      <line x1={-6} y1={-15} x2={-12} y2={-15} />
      <line x1={-6} y1={-10} x2={-10} y2={-10} />
    </g>
    <path className="sprint-talent-sweat" d="M3.6 -30 Q4.6 -28.2 3.6 -27.6 Q2.6 -28.2 3.6 -30 Z" fill="#7dd3fc" />
  </>
);
