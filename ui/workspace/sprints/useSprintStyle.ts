import { useCallback, useEffect, useState } from "react";
import { usePreferenceStore, useWriterEnvironment } from "../../preferences/environment";
import { nextSprintStyle, SPRINT_STYLE_KEY, sprintStyleFromStored, type SprintStyle } from "./appearances";

const TRACKING_FAILED = "writer: feature tracking failed";

/** The panel's appearance, kept in the preference store; `next` switches to the following one. */
export function useSprintStyle(): [SprintStyle, () => void] {
  const store = usePreferenceStore();
  const { trackFeature } = useWriterEnvironment();
  const [style, setStyle] = useState<SprintStyle>("classic");
  useEffect(() => setStyle(sprintStyleFromStored(store.read(SPRINT_STYLE_KEY))), [store]);
  const next = useCallback(() => {
    const chosen = nextSprintStyle(style);
    setStyle(chosen);
    store.write(SPRINT_STYLE_KEY, chosen);
    if (!trackFeature) return;
    try {
      trackFeature("sprint_timer_style", { style: chosen });
    } catch (error) {
      console.warn(TRACKING_FAILED, error);
    }
  }, [style, store, trackFeature]);
  return [style, next];
}
