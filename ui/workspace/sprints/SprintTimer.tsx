import { useRef } from "react";
import { SPRINT_APPEARANCES } from "./appearances";
import { formatSprintTime, remainingSeconds, sprintFraction, sprintPhase, durationDigits } from "./sprintClock";
import { ExchangeIcon, PauseIcon, PlayIcon, RedoIcon } from "./SprintIcons";
import { useSprintClock } from "./useSprintClock";
import { useSprintStyle } from "./useSprintStyle";
import "./sprints.css";

export interface SprintTimerProps {
  className?: string;
}

const box = (element: Element | null) => element?.getBoundingClientRect() ?? null;

/** The writing-sprint panel: set a length, write against the clock, be celebrated at the end. */
export function SprintTimer({ className }: SprintTimerProps) {
  const [style, nextStyle] = useSprintStyle();
  const appearance = SPRINT_APPEARANCES[style];
  const panelRef = useRef<HTMLDivElement>(null);
  const drawingRef = useRef<HTMLSpanElement>(null);
  const sprint = useSprintClock(
    appearance,
    () => box(drawingRef.current),
    () => box(panelRef.current),
  );
  const { clock, finale } = sprint;
  const phase = sprintPhase(clock);
  const seconds = remainingSeconds(clock.remainingMs);
  const critical = clock.running && (appearance.isCritical?.(seconds) ?? false);
  const { Display, Done } = appearance;
  const Finale = finale?.appearance.Finale;
  const classes = ["sprint-timer", `is-${phase}`, critical && "is-critical", className].filter(Boolean).join(" ");

  return (
    <div ref={panelRef} className={classes} data-testid="sprint-timer" data-timer-style={style} data-phase={phase}>
      {!clock.started && (
        <label className="sprint-duration">
          <span className="sprint-label">Sprint</span>
          <input
            className="sprint-duration-input"
            type="text"
            inputMode="numeric"
            pattern="[0-9]*"
            aria-label="Sprint duration in minutes"
            value={clock.durationText}
            onChange={(event) => sprint.setDurationText(durationDigits(event.target.value))}
            onBlur={sprint.commitDurationText}
          />
          <span className="sprint-unit">min</span>
        </label>
      )}
      {Display && (
        <span ref={drawingRef} className="sprint-display">
          <Display
            phase={phase}
            fraction={sprintFraction(clock)}
            endAt={clock.endAt}
            totalMs={clock.durationMinutes * 60_000}
            remainingSeconds={seconds}
          />
        </span>
      )}
      {clock.started && !clock.done && (
        <span className="sprint-time" data-testid="sprint-time">
          {formatSprintTime(seconds)}
        </span>
      )}
      {clock.done && <Done />}
      <span className="sprint-sr-only" role="status" aria-live="polite" data-testid="sprint-live">
        {clock.done ? "Sprint complete" : ""}
      </span>
      {!clock.done && (
        <span className="sprint-buttons">
          <button type="button" className="sprint-button" title="Start sprint" aria-label="Start sprint" disabled={clock.running} onClick={sprint.start}>
            <PlayIcon />
          </button>
          <button type="button" className="sprint-button" title="Pause sprint" aria-label="Pause sprint" disabled={!clock.running} onClick={sprint.pause}>
            <PauseIcon />
          </button>
          <button type="button" className="sprint-button" title="Reset sprint" aria-label="Reset sprint" onClick={sprint.reset}>
            <RedoIcon />
          </button>
          <span className="sprint-divider" aria-hidden="true" />
          <button type="button" className="sprint-button" title="Switch timer appearance" aria-label="Switch timer appearance" onClick={nextStyle}>
            <ExchangeIcon />
          </button>
        </span>
      )}
      {finale && Finale && <Finale origin={finale.origin} reducedMotion={finale.reducedMotion} onDone={sprint.finaleDone} />}
    </div>
  );
}
