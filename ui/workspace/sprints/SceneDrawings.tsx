/** The two 160 × 68 film-scene pictures of the "talent" finale, with the film-set figures as actors. */
import { Figure, Pencil } from "./Figure";
import { rainStreak } from "./filmScenes";

const GROUND = 62;
const ACTOR_SCALE = 1.25;

export function DeadlineAtDawn() {
  return (
    <svg className="sprint-scene-picture" viewBox="0 0 160 68" data-scene-picture="deadline-at-dawn" aria-hidden="true">
      <rect width={160} height={68} fill="#9ca3af" />
      <rect y={34} width={160} height={34} fill="#6b7280" />
      <circle cx={112} cy={GROUND - 6} r={11} fill="#f5f5f4" fillOpacity={0.8} />
      <rect y={GROUND - 6} width={160} height={12} fill="#57534e" />
      <path d="M6 56 L6 22 L18 22 L18 16 L30 16 L30 56 Z" fill="#292524" />
      <path d="M128 56 L128 26 L140 20 L154 26 L154 56 Z" fill="#1c1917" />
      <g className="sprint-scene-tumble">
        <g className="sprint-scene-tumble-spin">
          <circle r={4} fill="none" stroke="#a16207" strokeWidth={0.8} strokeDasharray="2 1" />
          <path d="M-3 -1 L3 1 M-1 -3 L1 3 M-2 2 L2 -2" stroke="#a16207" strokeWidth={0.6} />
        </g>
      </g>
      <Figure kind="man" x={44} y={GROUND} scale={ACTOR_SCALE} className="sprint-scene-duelist" item={<Pencil />} />
      <Figure kind="woman" x={116} y={GROUND} scale={ACTOR_SCALE} facing={-1} className="sprint-scene-duelist" item={<Pencil />} />
      <g className="sprint-scene-spark" transform="translate(80 30)">
        <path d="M0 -6 L1.6 -1.6 L6 0 L1.6 1.6 L0 6 L-1.6 1.6 L-6 0 L-1.6 -1.6 Z" fill="#fde68a" />
      </g>
    </svg>
  );
}

const Umbrella = ({ open }: { open: boolean }) =>
  open ? (
    <g>
      <path d="M-11 0 Q0 -10 11 0 Z" fill="#1d4ed8" />
      <line x1={0} y1={-4} x2={0} y2={8} stroke="#e5e7eb" strokeWidth={0.6} />
    </g>
  ) : (
    <g>
      <path d="M-0.8 -9 L0.8 -9 L0.4 2 L-0.4 2 Z" fill="#1d4ed8" />
      <line x1={0} y1={2} x2={0} y2={4} stroke="#e5e7eb" strokeWidth={0.6} />
    </g>
  );

export function LoveInActThree() {
  return (
    <svg className="sprint-scene-picture" viewBox="0 0 160 68" data-scene-picture="love-in-act-three" aria-hidden="true">
      <rect width={160} height={68} fill="#0f172a" />
      <rect y={GROUND} width={160} height={6} fill="#1e293b" />
      <path d={`M30 12 L10 ${GROUND} L50 ${GROUND} Z`} fill="#fef9c3" fillOpacity={0.12} />
      <line x1={30} y1={10} x2={30} y2={GROUND} stroke="#475569" strokeWidth={1.4} />
      <rect x={27} y={8} width={6} height={4} rx={1} fill="#fde68a" />
      <g stroke="#94a3b8" strokeWidth={0.5} strokeOpacity={0.7}>
        {Array.from({ length: 44 }, (_, n) => {
          const { x, y } = rainStreak(n);
          return <line key={n} className="sprint-scene-rain" x1={x} y1={y} x2={x - 1.2} y2={y + 5} />;
        })}
      </g>
      <Figure kind="man" x={64} y={GROUND} scale={ACTOR_SCALE} className="sprint-scene-waiting" />
      <Figure
        kind="woman"
        x={96}
        y={GROUND}
        scale={ACTOR_SCALE}
        facing={-1}
        className="sprint-scene-returning"
        item={
          <g className="sprint-scene-closed-umbrella">
            <Umbrella open={false} />
          </g>
        }
      />
      <g className="sprint-scene-umbrella-open" transform="translate(80 22)">
        <Umbrella open />
      </g>
      <g className="sprint-scene-heart" transform="translate(80 18)">
        <path d="M0 3 C-5 -1 -3 -5 0 -2.5 C3 -5 5 -1 0 3 Z" fill="#f43f5e" />
      </g>
    </svg>
  );
}

export const SCENE_PICTURES: Record<string, () => JSX.Element> = {
  "deadline-at-dawn": DeadlineAtDawn,
  "love-in-act-three": LoveInActThree,
};
