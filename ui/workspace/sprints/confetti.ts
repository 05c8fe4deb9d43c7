/**
 * Confetti as plain data: presets, the pieces of one burst, a pure step of the physics and the drawing of
 * one frame on a 2D context. The finale component only runs the frames.
 */

export const CONFETTI_MS = 2200;
const FADE_FROM_S = 1.65;
const END_S = CONFETTI_MS / 1000;
/** A long frame gap (a hidden tab) moves the pieces at most this far in one frame. */
export const MAX_CONFETTI_STEP_S = 0.05;

type Ctx = Pick<CanvasRenderingContext2D, "fillStyle" | "beginPath" | "fill" | "fillRect" | "arc" | "moveTo" | "quadraticCurveTo" | "closePath">;

export interface ConfettiShape {
  name: string;
  flips: boolean;
  draw(ctx: Ctx, size: number, color: string): void;
}

export interface ConfettiPhysics {
  gravity: number;
  drag: number;
  flutter: number;
}

export interface ConfettiPreset {
  burstCount?: number;
  rainCount?: number;
  colors?: readonly string[];
  pieces?: readonly ConfettiShape[];
  physics?: ConfettiPhysics;
  size?: readonly [number, number];
  burstSpeed?: readonly [number, number];
  random?: () => number;
}

export interface ConfettiPiece {
  x: number;
  y: number;
  vx: number;
  vy: number;
  delay: number;
  rotation: number;
  spin: number;
  flip: number;
  flipSpeed: number;
  sway: number;
  swaySpeed: number;
  size: number;
  color: string;
  shape: ConfettiShape;
  physics: ConfettiPhysics;
}

const rect: ConfettiShape = {
  name: "rect",
  flips: true,
  draw(ctx, s, color) {
    ctx.fillStyle = color;
    ctx.fillRect(-0.5 * s, -0.7 * s, s, 1.4 * s);
  },
};
const ribbon: ConfettiShape = {
  name: "ribbon",
  flips: true,
  draw(ctx, s, color) {
    ctx.fillStyle = color;
    ctx.fillRect(-0.18 * s, -s, 0.36 * s, 2 * s);
  },
};
const dot: ConfettiShape = {
  name: "dot",
  flips: true,
  draw(ctx, s, color) {
    ctx.fillStyle = color;
    ctx.beginPath();
    ctx.arc(0, 0, 0.45 * s, 0, Math.PI * 2);
    ctx.fill();
  },
};
const popcorn: ConfettiShape = {
  name: "popcorn",
  flips: false,
  draw(ctx, s, color) {
    const r = 0.32 * s;
    ctx.fillStyle = color;
    ctx.beginPath();
    for (const [x, y, radius] of [
      [-0.7 * r, 0, r],
      [0.7 * r, -0.1 * r, 0.95 * r],
      [0, -0.8 * r, 0.9 * r],
      [0.1 * r, 0.7 * r, 0.85 * r],
    ]) {
      ctx.moveTo(x + radius, y);
      ctx.arc(x, y, radius, 0, Math.PI * 2);
    }
    ctx.fill();
    ctx.fillStyle = "rgba(251, 191, 36, 0.55)";
    ctx.beginPath();
    ctx.arc(0.15 * r, 0, 0.45 * r, 0, Math.PI * 2);
    ctx.fill();
  },
};
const kernel: ConfettiShape = {
  name: "kernel",
  flips: false,
  draw(ctx, s) {
    const n = 0.22 * s;
    ctx.fillStyle = "#b45309";
    ctx.beginPath();
    ctx.moveTo(0, -1.3 * n);
    ctx.quadraticCurveTo(1.1 * n, -0.2 * n, 0, n);
    ctx.quadraticCurveTo(-1.1 * n, -0.2 * n, 0, -1.3 * n);
    ctx.closePath();
    ctx.fill();
  },
};

export const CONFETTI_SHAPES = { rect, ribbon, dot, popcorn, kernel } as const;

export const STANDARD_CONFETTI_COLORS = ["#7c3aed", "#a855f7", "#e879f9", "#f472b6", "#f59e0b", "#fde68a", "#2dd4bf", "#f5efe4"];
/** "rect" twice, so that it is twice as likely. */
export const STANDARD_CONFETTI_SHAPES = [rect, rect, ribbon, dot];
export const STANDARD_PHYSICS: ConfettiPhysics = { gravity: 1500, drag: 2.4, flutter: 1 };

export const POPCORN_PRESET: ConfettiPreset = {
  pieces: [popcorn, popcorn, popcorn, popcorn, kernel],
  colors: ["#fffaf0", "#fff4d6", "#fdecc8", "#fef3c7"],
  physics: { gravity: 1900, drag: 2, flutter: 0.25 },
  size: [10, 16],
  burstSpeed: [600, 1500],
  burstCount: 110,
  rainCount: 150,
};

export function makeConfettiPieces(preset: ConfettiPreset, width: number, height: number, origin: { x: number; y: number }): ConfettiPiece[] {
  const random = preset.random ?? Math.random;
  const colors = preset.colors ?? STANDARD_CONFETTI_COLORS;
  const shapes = preset.pieces ?? STANDARD_CONFETTI_SHAPES;
  const physics = preset.physics ?? STANDARD_PHYSICS;
  const [sizeMin, sizeMax] = preset.size ?? [6, 11];
  const [speedMin, speedMax] = preset.burstSpeed ?? [500, 1400];
  const u = (a: number, b: number) => a + random() * (b - a);
  const pick = <T>(list: readonly T[]): T => list[Math.min(list.length - 1, Math.floor(random() * list.length))];
  const common = () => ({
    rotation: u(0, Math.PI * 2),
    spin: u(-9, 9),
    flip: u(0, Math.PI * 2),
    flipSpeed: u(6, 14),
    sway: u(10, 40),
    swaySpeed: u(2, 5),
    size: u(sizeMin, sizeMax),
    color: pick(colors),
    shape: pick(shapes),
    physics,
  });
  const pieces: ConfettiPiece[] = [];
  for (let i = 0; i < (preset.burstCount ?? 130); i++) {
    const angle = u(0, Math.PI * 2);
    const speed = u(speedMin, speedMax);
    pieces.push({
      x: origin.x,
      y: origin.y,
      vx: Math.cos(angle) * speed,
      vy: Math.sin(angle) * speed - u(100, 300),
      delay: u(0, 0.05),
      ...common(),
    });
  }
  for (let i = 0; i < (preset.rainCount ?? 170); i++) {
    pieces.push({
      x: u(0, width),
      y: u(-0.15 * height, -10),
      vx: u(-60, 60),
      vy: u(120, 380),
      delay: u(0.08, 0.6),
      ...common(),
    });
  }
  return pieces;
}

/** One piece `dt` seconds later. A delayed piece waits first; only the rest of `dt` moves it. */
export function stepConfettiPiece(piece: ConfettiPiece, dt: number): ConfettiPiece {
  let step = dt;
  if (piece.delay > 0) {
    const delay = piece.delay - dt;
    if (delay > 0) return { ...piece, delay };
    step = -delay;
  }
  const k = Math.exp(-piece.physics.drag * step);
  const vy = (piece.vy + piece.physics.gravity * step) * k;
  const vx = piece.vx * k;
  return {
    ...piece,
    delay: 0,
    vx,
    vy,
    x: piece.x + vx * step,
    y: piece.y + vy * step,
    rotation: piece.rotation + piece.spin * step,
    flip: piece.flip + piece.flipSpeed * step,
  };
}

/** Full until 1.65 s, then a linear fade to nothing at 2.2 s. */
export function confettiOpacity(t: number): number {
  if (t <= FADE_FROM_S) return 1;
  return Math.max(0, (END_S - t) / (END_S - FADE_FROM_S));
}

export const confettiRunning = (t: number): boolean => t < END_S;

/** The frame gap used for one step, in seconds. */
export const confettiStep = (previousMs: number, nowMs: number): number => Math.min(MAX_CONFETTI_STEP_S, (nowMs - previousMs) / 1000);

export function sideSway(piece: ConfettiPiece): number {
  const damping = 1 - Math.min(1, Math.hypot(piece.vx, piece.vy) / 900);
  return Math.sin((piece.flip * piece.swaySpeed) / 10) * piece.sway * 0.4 * damping * piece.physics.flutter;
}

/** A flipping piece seen edge-on still shows a sliver. */
export function flipScale(flip: number): number {
  const c = Math.cos(flip);
  return Math.abs(c) < 0.08 ? 0.08 : c;
}

type DrawCtx = Ctx & Pick<CanvasRenderingContext2D, "globalAlpha" | "save" | "restore" | "translate" | "rotate" | "scale">;

/** Draws the pieces at `t` seconds into the finale (the canvas is cleared by the caller). */
export function drawConfetti(ctx: DrawCtx, pieces: readonly ConfettiPiece[], t: number): void {
  ctx.globalAlpha = confettiOpacity(t);
  for (const piece of pieces) {
    if (piece.delay > 0) continue;
    ctx.save();
    ctx.translate(piece.x + sideSway(piece), piece.y);
    ctx.rotate(piece.rotation);
    if (piece.shape.flips) ctx.scale(1, flipScale(piece.flip));
    piece.shape.draw(ctx, piece.size, piece.color);
    ctx.restore();
  }
  ctx.globalAlpha = 1;
}
