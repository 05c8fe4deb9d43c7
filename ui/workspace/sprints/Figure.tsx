import type { ReactNode } from "react";

export type FigureKind = "man" | "woman";

export interface FigureProps {
  kind: FigureKind;
  x: number;
  y: number;
  scale: number;
  /** 1 faces right, −1 mirrors the figure to face left. */
  facing?: 1 | -1;
  className?: string;
  /** Something held at the end of arm a. */
  item?: ReactNode;
  testId?: string;
  /** Animate moves along x (the film set's walk). */
  moving?: boolean;
  hidden?: boolean;
  children?: ReactNode;
}

const SKIN = "#f1c7a1";

interface LimbProps {
  which: "leg-a" | "leg-b" | "arm-a" | "arm-b";
  top: [number, number];
  bottom: [number, number];
  color: string;
  width: number;
  rim?: string;
  children?: ReactNode;
}

function Limb({ which, top, bottom, color, width, rim, children }: LimbProps) {
  return (
    <g className={`sprint-rig-limb sprint-rig-${which}`}>
      {rim && <line x1={top[0]} y1={top[1]} x2={bottom[0]} y2={bottom[1]} stroke={rim} strokeWidth={width + 0.9} strokeLinecap="round" />}
      <line x1={top[0]} y1={top[1]} x2={bottom[0]} y2={bottom[1]} stroke={color} strokeWidth={width} strokeLinecap="round" />
      {children}
    </g>
  );
}

/**
 * One of the two film-set figures, feet at the origin of its own drawing. Limbs turn about their top and
 * body and head about their bottom (see the rig's rules in the style sheet), so one set of keyframes walks,
 * jogs or runs them.
 */
export function Figure({ kind, x, y, scale, facing = 1, className = "", item, testId, moving, hidden, children }: FigureProps) {
  const man = kind === "man";
  const cloth = man ? "#1f2937" : "#dc2626";
  const legColor = man ? "#111827" : SKIN;
  const place = `translate(${x}px, ${y}px) scale(${scale * facing}, ${scale})`;
  return (
    <g
      data-testid={testId}
      className={`sprint-figure${moving ? " sprint-figure--moving" : ""}`}
      style={{ transform: place, visibility: hidden ? "hidden" : undefined }}
    >
      <g className={`sprint-rig ${className}`.trim()}>
        <g className="sprint-rig-body">
          <Limb which="leg-b" top={[1.4, -13]} bottom={[1.6, -0.8]} color={legColor} width={2.2} rim={man ? "#374151" : undefined} />
          <Limb which="arm-b" top={[1.8, -22]} bottom={[2.4, -14]} color={cloth} width={1.9} />
          {man ? (
            <g>
              <rect x={-3.6} y={-23.5} width={7.2} height={11.5} rx={1.6} fill={cloth} />
              <path d="M-1.6 -23.5 L0 -19 L1.6 -23.5 Z" fill="#ffffff" />
              <path d="M-0.5 -22.6 L0.5 -22.6 L0.8 -17.5 L0 -16.6 L-0.8 -17.5 Z" fill="#b91c1c" />
            </g>
          ) : (
            <path d="M-2.8 -23.5 L2.8 -23.5 L5 -10.5 L-5 -10.5 Z" fill={cloth} />
          )}
          <Limb which="leg-a" top={[-1.4, -13]} bottom={[-1.6, -0.8]} color={legColor} width={2.2} rim={man ? "#374151" : undefined} />
          <Limb which="arm-a" top={[-1.8, -22]} bottom={[-2.4, -14]} color={cloth} width={1.9}>
            <circle cx={-2.4} cy={-13.6} r={0.9} fill={SKIN} />
            {item && <g transform="translate(-2.4 -13.4)">{item}</g>}
          </Limb>
          <g className="sprint-rig-head">
            <rect x={-0.8} y={-25.2} width={1.6} height={2} fill={SKIN} />
            {!man && <path d="M-3.4 -27 Q-3.8 -21.5 -1.2 -22.4 L1.2 -22.4 Q3.8 -21.5 3.4 -27 Z" fill="#1c1917" />}
            <circle cx={0} cy={-27.6} r={3} fill={SKIN} />
            {man ? (
              <g fill="#111827">
                <rect x={-4.4} y={-29.6} width={8.8} height={1} rx={0.5} />
                <rect x={-2.8} y={-32.6} width={5.6} height={3.4} rx={0.8} />
              </g>
            ) : (
              <path d="M-3.2 -27.4 Q-3 -31.4 0 -31 Q3 -31.4 3.2 -27.4 Q1.5 -29.4 -0.4 -28.8 Q-2 -28.4 -3.2 -27.4 Z" fill="#1c1917" />
            )}
            <circle cx={1.3} cy={-27.9} r={0.35} fill="#1c1917" />
          </g>
          {children}
        </g>
      </g>
    </g>
  );
}

/** A pencil held upright, for the duel at dawn. */
export const Pencil = () => (
  <g className="sprint-rig-item">
    <rect x={-0.45} y={-5} width={0.9} height={5} fill="#facc15" />
    <path d="M-0.45 -5 L0 -6.4 L0.45 -5 Z" fill="#1c1917" />
  </g>
);

/** The phone the man looks at while the sprint is paused. */
export const Phone = () => <rect className="sprint-rig-item" x={-0.9} y={-0.4} width={1.8} height={3} rx={0.4} fill="#0f172a" stroke="#94a3b8" strokeWidth={0.25} />;
