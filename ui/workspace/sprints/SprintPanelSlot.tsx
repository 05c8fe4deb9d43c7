import { SprintTimer } from "./SprintTimer";

/**
 * Where the page root shows the writing-sprint panel: at the right end of the bar it is placed in. The
 * workspace toolbar takes the panel over once it exists.
 */
export function SprintPanelSlot() {
  return (
    <div className="sprint-panel-slot" style={{ marginLeft: "auto", display: "flex", alignItems: "center" }}>
      <SprintTimer />
    </div>
  );
}
