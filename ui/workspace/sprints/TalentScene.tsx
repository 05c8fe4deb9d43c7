import { useEffect, useRef, useState } from "react";
import { markSceneShown, pickNextScene, sceneSchedule, type FilmScene, type SceneStage } from "./filmScenes";
import { SCENE_PICTURES } from "./SceneDrawings";
import { SprintOverlay } from "./SprintOverlay";

export interface TalentSceneProps {
  reducedMotion: boolean;
  onDone: () => void;
}

function Clapperboard() {
  return (
    <svg className="sprint-scene-clapper" viewBox="0 0 40 32" width={64} height={52} aria-hidden="true">
      <rect x={4} y={12} width={32} height={18} rx={1.5} fill="#1c1917" stroke="#f5f5f4" strokeWidth={1} />
      <g className="sprint-scene-clapper-arm">
        <rect x={4} y={6} width={32} height={5} fill="#f5f5f4" />
        <path d="M8 6 L12 11 M16 6 L20 11 M24 6 L28 11 M32 6 L36 11" stroke="#1c1917" strokeWidth={2} />
      </g>
    </svg>
  );
}

function Frame({ scene, stage, reducedMotion }: { scene: FilmScene; stage: SceneStage; reducedMotion: boolean }) {
  if (reducedMotion) {
    return (
      <div className="sprint-scene-title">
        <div className="sprint-scene-name">{scene.title}</div>
        {scene.lines.map((line) => (
          <p key={line.text} className="sprint-scene-line">
            <em>{line.text}</em>
          </p>
        ))}
        <div className="sprint-scene-wrap">That's a wrap.</div>
      </div>
    );
  }
  if (stage === "title") {
    return (
      <div className="sprint-scene-title">
        <div className="sprint-scene-presents">QuillFrame Pictures presents</div>
        <div className="sprint-scene-name">{scene.title}</div>
        <div className="sprint-scene-presents">a sprint in one act</div>
      </div>
    );
  }
  if (stage === "scene") {
    const Picture = SCENE_PICTURES[scene.id];
    return (
      <>
        <Picture />
        {scene.lines.map((line) => (
          <div
            key={line.text}
            className="sprint-scene-subtitle"
            style={{ animationDuration: `${line.to - line.from}ms`, animationDelay: `${line.from}ms` }}
          >
            {line.text}
          </div>
        ))}
      </>
    );
  }
  return (
    <div className="sprint-scene-cut">
      <Clapperboard />
      <div className="sprint-scene-name">CUT!</div>
      <div className="sprint-scene-wrap">That's a wrap.</div>
    </div>
  );
}

/** A small film-scene card: title, a few seconds of one of the scenes, and "CUT!". */
export function TalentScene({ reducedMotion, onDone }: TalentSceneProps) {
  const [scene] = useState(() => pickNextScene());
  const [stage, setStage] = useState<SceneStage>("wait");
  const [still] = useState(reducedMotion);
  const done = useRef(onDone);
  done.current = onDone;

  useEffect(() => markSceneShown(scene.id), [scene]);
  useEffect(() => {
    const timers = sceneSchedule(still).map(([next, at]) =>
      window.setTimeout(() => (next === "done" ? done.current() : setStage(next)), at),
    );
    return () => timers.forEach((timer) => window.clearTimeout(timer));
  }, [still]);

  if (stage === "wait") return null;
  const classes = ["sprint-scene-card", stage === "out" && "is-leaving", still && "is-still"].filter(Boolean).join(" ");
  return (
    <SprintOverlay testId="sprint-talent-scene">
      <div className={classes} data-scene={scene.id} data-stage={stage}>
        <div className="sprint-scene-frame">
          <Frame scene={scene} stage={stage} reducedMotion={still} />
        </div>
        <div className="sprint-scene-grain" />
      </div>
    </SprintOverlay>
  );
}
