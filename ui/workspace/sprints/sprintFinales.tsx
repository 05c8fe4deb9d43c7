import { useEffect } from "react";
import type { SprintFinaleProps } from "./appearances";
import { ConfettiFinale } from "./ConfettiFinale";
import { POPCORN_PRESET, type ConfettiPreset } from "./confetti";
import { TalentScene } from "./TalentScene";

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

/** What each appearance shows when its sprint ends. */
export const FuseFinale = confettiFinale();
export const PopcornFinale = confettiFinale(POPCORN_PRESET);
export const TalentFinale = ({ reducedMotion, onDone }: SprintFinaleProps) => <TalentScene reducedMotion={reducedMotion} onDone={onDone} />;
