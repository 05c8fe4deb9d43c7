import { useEffect, type ComponentType } from "react";
import { sprintHeat } from "./sprintClock";
import type { SprintDisplayProps } from "./SprintDisplay";
import { ConfettiFinale } from "./ConfettiFinale";
import { POPCORN_PRESET, type ConfettiPreset } from "./confetti";
import { BoomDone, ClassicDone, PopDone, TalentDone } from "./DoneLabels";
import { FuseBomb } from "./FuseBomb";
import { PopcornPot } from "./PopcornPot";
import { TalentSet } from "./TalentSet";
import { TalentScene } from "./TalentScene";

export type SprintStyle = "classic" | "fuse" | "popcorn" | "talent";

/** The switching order of the appearance button. */
export const SPRINT_STYLES: readonly SprintStyle[] = ["classic", "fuse", "popcorn", "talent"];

export const SPRINT_STYLE_KEY = "quillframe:writer:sprint-style";

export interface SprintFinaleProps {
  /** A point in window coordinates. */
  origin: { x: number; y: number };
  reducedMotion: boolean;
  onDone: () => void;
}

export interface SprintAppearance {
  id: SprintStyle;
  Display?: ComponentType<SprintDisplayProps>;
  Done: ComponentType;
  Finale?: ComponentType<SprintFinaleProps>;
  celebrationMs: number;
  isCritical?: (seconds: number) => boolean;
  /** Where the finale starts, as fractions of the drawing's box. */
  finaleOrigin?: { x: number; y: number };
}

/** With reduced motion there is nothing to draw: the finale ends at once. */
function EndAtOnce({ onDone }: { onDone: () => void }) {
  useEffect(() => onDone(), [onDone]);
  return null;
}

function confettiFinale(preset?: ConfettiPreset) {
  return function Confetti({ origin, reducedMotion, onDone }: SprintFinaleProps) {
    if (reducedMotion) return <EndAtOnce onDone={onDone} />;
    return <ConfettiFinale origin={origin} onDone={onDone} preset={preset} />;
  };
}

const critical = (seconds: number) => sprintHeat(seconds) === "critical";

export const SPRINT_APPEARANCES: Readonly<Record<SprintStyle, SprintAppearance>> = {
  classic: { id: "classic", Done: ClassicDone, celebrationMs: 4000 },
  fuse: {
    id: "fuse",
    Display: FuseBomb,
    Done: BoomDone,
    Finale: confettiFinale(),
    celebrationMs: 4000,
    isCritical: critical,
    finaleOrigin: { x: 0.8, y: 0.6 },
  },
  popcorn: {
    id: "popcorn",
    Display: PopcornPot,
    Done: PopDone,
    Finale: confettiFinale(POPCORN_PRESET),
    celebrationMs: 4000,
    isCritical: critical,
    finaleOrigin: { x: 0.5, y: 0.42 },
  },
  talent: {
    id: "talent",
    Display: TalentSet,
    Done: TalentDone,
    Finale: ({ reducedMotion, onDone }) => <TalentScene reducedMotion={reducedMotion} onDone={onDone} />,
    celebrationMs: 9000,
    isCritical: critical,
    finaleOrigin: { x: 0.64, y: 0.9 },
  },
};

/** A missing or unknown stored value reads as "classic". */
export const sprintStyleFromStored = (stored: string | null): SprintStyle =>
  (SPRINT_STYLES as readonly string[]).includes(stored ?? "") ? (stored as SprintStyle) : "classic";

export const nextSprintStyle = (style: SprintStyle): SprintStyle =>
  SPRINT_STYLES[(SPRINT_STYLES.indexOf(style) + 1) % SPRINT_STYLES.length];
