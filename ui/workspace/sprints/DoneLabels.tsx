/** What the panel says while a sprint is being celebrated, one label per appearance. */

export function ClassicDone() {
  return (
    <span className="sprint-done-classic">
      Done!
      <span className="sprint-done-dots" aria-hidden="true">
        {[0, 150, 300].map((delay) => (
          <span key={delay} className="sprint-done-dot" style={{ animationDelay: `${delay}ms` }} />
        ))}
      </span>
    </span>
  );
}

export function BoomLabel({ word }: { word: string }) {
  return (
    <span className="sprint-boom-label">
      <strong>{word}</strong>
      <small>Sprint done</small>
    </span>
  );
}

export const BoomDone = () => <BoomLabel word="Boom!" />;
export const PopDone = () => <BoomLabel word="Pop!" />;

/** "Lights", "Camera", then "Action!", which stays. */
export function TalentDone() {
  return (
    <span className="sprint-talent-calls">
      <span className="sprint-talent-call is-lights">Lights</span>
      <span className="sprint-talent-call is-camera">Camera</span>
      <span className="sprint-talent-call is-action">Action!</span>
    </span>
  );
}
