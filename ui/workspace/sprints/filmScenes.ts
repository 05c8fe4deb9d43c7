/** The film scenes of the "talent" finale: which one plays, and when the card changes stage. */

export interface SceneLine {
  text: string;
  from: number;
  to: number;
}

export interface FilmScene {
  id: string;
  title: string;
  lines: readonly SceneLine[];
}

export const FILM_SCENES: readonly FilmScene[] = [
  {
    id: "deadline-at-dawn",
    title: "Deadline at Dawn",
    lines: [{ text: "This town ain't big enough for two drafts.", from: 200, to: 3800 }],
  },
  {
    id: "love-in-act-three",
    title: "Love in Act Three",
    lines: [
      { text: "You came back.", from: 200, to: 1900 },
      { text: "I never left... the writers' room.", from: 2000, to: 3900 },
    ],
  },
];

/** Any scene but the one shown last, when there is such a scene. */
export function chooseScene(lastShown: string | null, random: () => number = Math.random): FilmScene {
  const fresh = FILM_SCENES.filter((scene) => scene.id !== lastShown);
  const pool = fresh.length > 0 ? fresh : FILM_SCENES;
  return pool[Math.min(pool.length - 1, Math.floor(random() * pool.length))];
}

/** The scene shown last by any card of this page, so that two sprints in a row differ. */
const shown = { last: null as string | null };

export const pickNextScene = (random?: () => number): FilmScene => chooseScene(shown.last, random);

export function markSceneShown(id: string): void {
  shown.last = id;
}

export type SceneStage = "wait" | "title" | "scene" | "cut" | "out";

/** Stage changes from the card's start; the last entry ends the finale. */
export function sceneSchedule(reducedMotion: boolean): ReadonlyArray<readonly [SceneStage | "done", number]> {
  if (reducedMotion) return [["title", 1800], ["done", 6800]];
  return [["title", 1800], ["scene", 3000], ["cut", 7000], ["out", 8000], ["done", 8400]];
}

/** Rain streak n of the rainy street. */
export const rainStreak = (n: number): { x: number; y: number } => ({ x: ((37 * n) % 176) - 8, y: ((53 * n) % 136) - 68 });
