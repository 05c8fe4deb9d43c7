import { memo } from "react";
import { autosaveText, type AutosaveStatus } from "./autosaveText";

export const AutosaveLabel = memo(function AutosaveLabel(props: AutosaveStatus) {
  return (
    <span className={`writer-autosave writer-autosave--${props.status}`} role="status" data-testid="writer-autosave">
      {autosaveText(props)}
    </span>
  );
});
