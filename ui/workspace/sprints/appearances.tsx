import type { ComponentType } from "react";
import { lazyPart } from "../../startup/lazyPart";
import { sprintHeat } from "./sprintClock";
import type { SprintDisplayProps } from "./SprintDisplay";
import { BoomDone, ClassicDone, PopDone, TalentDone } from "./DoneLabels";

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

// The drawings and finales are kept out of the start-up script ("classic", the first appearance, has
// none). A drawing or a finale that is shown loads at once, a stored appearance's drawing at start too.
const drawings = () => import("./sprintDrawings");
const drawing = (name: "FuseBomb" | "PopcornPot" | "TalentSet") =>
  lazyPart<SprintDisplayProps>(() => drawings().then((m) => m[name]), { name: `the sprint drawing ${name}`, neededNow: () => true });
const finale = (name: "FuseFinale" | "PopcornFinale" | "TalentFinale") =>
  lazyPart<SprintFinaleProps>(() => drawings().then((m) => m[name]), { name: `the sprint finale ${name}`, neededNow: () => true });
const LAZY_PARTS = {
  fuseBomb: drawing("FuseBomb"),
  popcornPot: drawing("PopcornPot"),
  talentSet: drawing("TalentSet"),
  fuseFinale: finale("FuseFinale"),
  popcornFinale: finale("PopcornFinale"),
  talentFinale: finale("TalentFinale"),
};

/** Loads every drawing and finale now (the panel's tests draw them in the same render). */
export const loadSprintDrawings = (): Promise<unknown> => Promise.all(Object.values(LAZY_PARTS).map((part) => part.load()));

const critical = (seconds: number) => sprintHeat(seconds) === "critical";

export const SPRINT_APPEARANCES: Readonly<Record<SprintStyle, SprintAppearance>> = {
  classic: { id: "classic", Done: ClassicDone, celebrationMs: 4000 },
  fuse: {
    id: "fuse",
    Display: LAZY_PARTS.fuseBomb.Part,
    Done: BoomDone,
    Finale: LAZY_PARTS.fuseFinale.Part,
    celebrationMs: 4000,
    isCritical: critical,
    finaleOrigin: { x: 0.8, y: 0.6 },
  },
  popcorn: {
    id: "popcorn",
    Display: LAZY_PARTS.popcornPot.Part,
    Done: PopDone,
    Finale: LAZY_PARTS.popcornFinale.Part,
    celebrationMs: 4000,
    isCritical: critical,
    finaleOrigin: { x: 0.5, y: 0.42 },
  },
  talent: {
    id: "talent",
    Display: LAZY_PARTS.talentSet.Part,
    Done: TalentDone,
    Finale: LAZY_PARTS.talentFinale.Part,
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
