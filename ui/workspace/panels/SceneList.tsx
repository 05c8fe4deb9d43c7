/**
 * The "scenes" side list: one row per scene, the current one marked, each with a copy button.
 * Needs from the workspace: the parse's `scenes` and `activeSceneNo`, `useSceneNavigation().pickScene` as
 * `onScenePick`, and `readText` giving the editor's current text (read only when a copy button is
 * clicked, so typing does not re-render the list). The workspace shows it while the scene list is open;
 * before the script's first heading it says what will be listed there. A long list draws only the rows
 * in view.
 */
import { memo } from "react";
import type { SceneEntry } from "../../screenplay";
import { CheckIcon, CopyIcon, WarningIcon } from "./panelIcons";
import { useDrawnRows } from "./rowWindow";
import { type CopyState, useCopyScene } from "./useCopyScene";
import "./panels.css";

export interface SceneListProps {
  scenes: SceneEntry[];
  activeSceneNo: number | null;
  onScenePick: (sceneNo: number) => void;
  readText: () => string;
}

export const SCENE_LIST_TITLE = "Scenes";
export const NO_SCENES_TEXT =
  "No scenes yet. Scene headings will be listed here as you write them: start a scene with a heading like INT. KITCHEN - NIGHT.";

export const SceneList = memo(function SceneList({ scenes, activeSceneNo, onScenePick, readText }: SceneListProps) {
  const { copyState, copyScene } = useCopyScene(readText);
  const { rows: drawn, scrollRef, onScroll, listStyle } = useDrawnRows(scenes.length, ".writer-scene-list__row");
  return (
    <nav className="writer-side-list writer-scene-list" aria-label="Scenes" ref={scrollRef} onScroll={onScroll}>
      <h2 className="writer-side-list__title">{SCENE_LIST_TITLE}</h2>
      {scenes.length === 0 && <p className="writer-side-list__empty">{NO_SCENES_TEXT}</p>}
      <ol style={listStyle}>
        {scenes.slice(drawn.first, drawn.end).map((scene, offset) => {
          const index = drawn.first + offset;
          const current = scene.sceneNo === activeSceneNo;
          return (
            <li
              key={`${scene.sceneNo}:${scene.heading}:${index}`}
              aria-setsize={scenes.length}
              aria-posinset={index + 1}
              className={current ? "writer-scene-list__row is-current" : "writer-scene-list__row"}
            >
              <button
                type="button"
                className="writer-scene-list__pick"
                aria-current={current ? "true" : undefined}
                title={scene.heading}
                onClick={() => onScenePick(scene.sceneNo)}
              >
                <span className="writer-scene-list__number">{scene.sceneNo}</span>
                <span className="writer-scene-list__heading">{scene.heading}</span>
              </button>
              <CopyButton
                scene={scene}
                state={copyState?.sceneNo === scene.sceneNo ? copyState.status : null}
                onCopy={() => void copyScene(scene, index)}
              />
            </li>
          );
        })}
      </ol>
    </nav>
  );
});

function CopyButton({ scene, state, onCopy }: { scene: SceneEntry; state: CopyState["status"] | null; onCopy: () => void }) {
  const { sceneNo, heading } = scene;
  const [name, tip, icon] =
    state === "copied"
      ? [`Copied scene ${sceneNo}`, "Copied", <CheckIcon key="check" />]
      : state === "error"
        ? [`Could not copy scene ${sceneNo}`, "Copy failed", <WarningIcon key="warning" />]
        : [`Copy scene ${sceneNo}: ${heading}`, "Copy scene", <CopyIcon key="copy" />];
  return (
    <button
      type="button"
      className={`writer-scene-list__copy${state ? ` is-${state}` : ""}`}
      aria-label={name}
      title={tip}
      onClick={onCopy}
    >
      {icon}
    </button>
  );
}
