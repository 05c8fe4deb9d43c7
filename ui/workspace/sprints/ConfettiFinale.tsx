import { useEffect, useRef } from "react";
import { CONFETTI_MS, confettiRunning, confettiStep, drawConfetti, makeConfettiPieces, stepConfettiPiece, type ConfettiPreset } from "./confetti";
import { SprintOverlay } from "./SprintOverlay";

export interface ConfettiFinaleProps {
  origin: { x: number; y: number };
  onDone: () => void;
  preset?: ConfettiPreset;
}

function context2d(canvas: HTMLCanvasElement | null): CanvasRenderingContext2D | null {
  try {
    return canvas?.getContext("2d") ?? null;
  } catch {
    return null;
  }
}

/**
 * A confetti burst over the whole window for 2.2 s. The end is a timer of its own, so the finale ends on
 * time even where the canvas or animation frames do not work.
 */
export function ConfettiFinale({ origin, onDone, preset = {} }: ConfettiFinaleProps) {
  const canvasRef = useRef<HTMLCanvasElement>(null);
  const doneRef = useRef(onDone);
  doneRef.current = onDone;
  const start = useRef({ origin, preset });

  useEffect(() => {
    const timer = window.setTimeout(() => doneRef.current(), CONFETTI_MS);
    const canvas = canvasRef.current;
    const ctx = context2d(canvas);
    if (!canvas || !ctx || typeof window.requestAnimationFrame !== "function") return () => window.clearTimeout(timer);

    const ratio = Math.min(window.devicePixelRatio || 1, 2);
    const width = window.innerWidth;
    const height = window.innerHeight;
    canvas.width = Math.round(width * ratio);
    canvas.height = Math.round(height * ratio);
    let pieces = makeConfettiPieces(start.current.preset, width, height, start.current.origin);
    let first = -1;
    let previous = 0;
    let frame = 0;
    const draw = (now: number) => {
      if (first < 0) {
        first = now;
        previous = now;
      }
      const dt = confettiStep(previous, now);
      previous = now;
      const elapsed = (now - first) / 1000;
      pieces = pieces.map((piece) => stepConfettiPiece(piece, dt));
      ctx.setTransform(ratio, 0, 0, ratio, 0, 0);
      ctx.clearRect(0, 0, width, height);
      drawConfetti(ctx, pieces, elapsed);
      frame = confettiRunning(elapsed) ? window.requestAnimationFrame(draw) : 0;
    };
    frame = window.requestAnimationFrame(draw);
    return () => {
      window.clearTimeout(timer);
      if (frame) window.cancelAnimationFrame(frame);
    };
  }, []);

  return (
    <SprintOverlay testId="sprint-confetti">
      <canvas ref={canvasRef} style={{ display: "block", width: "100vw", height: "100vh" }} />
    </SprintOverlay>
  );
}
