/**
 * The text of one scene for "copy scene": from its heading line up to the line before the next heading.
 * The scene list may lag behind the editor (it shows the last parse), so the row's scene is looked up
 * again in a fresh parse of the current text.
 */
import { parseScreenplay, splitLines, type SceneEntry } from "../../screenplay";

/** Lines from scene `index`'s heading to the line before the next scene's, trailing white space cut. */
export function sceneText(text: string, scenes: readonly SceneEntry[], index: number): string {
  const scene = scenes[index];
  if (!scene || !Number.isFinite(scene.lineNumber) || scene.lineNumber < 1) return "";
  const lines = splitLines(text);
  const next = scenes[index + 1];
  const end = next && Number.isFinite(next.lineNumber) ? next.lineNumber - 1 : lines.length;
  return lines.slice(scene.lineNumber - 1, Math.max(end, scene.lineNumber - 1)).join("\n").trimEnd();
}

/**
 * The current text of the scene that list row `index` shows: the same scene (number and heading) when the
 * fresh parse still has it, else the nearest scene with the same heading (the earlier on a tie), else
 * whatever scene now sits at the row's position.
 */
export function findSceneText(text: string, scene: SceneEntry, index: number): string {
  const { scenes } = parseScreenplay(text);
  if (scenes.length === 0) return "";
  const same = scenes.findIndex((s) => s.sceneNo === scene.sceneNo && s.heading === scene.heading);
  if (same >= 0) return sceneText(text, scenes, same);
  let nearest = -1;
  scenes.forEach((s, i) => {
    if (s.heading !== scene.heading) return;
    if (nearest < 0 || Math.abs(i - index) < Math.abs(nearest - index)) nearest = i;
  });
  return sceneText(text, scenes, nearest >= 0 ? nearest : index);
}
