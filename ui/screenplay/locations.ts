// Scenes gathered by place, and the writer's notes about a place.

import { parseSceneHeading, type Setting } from "./sceneHeading";
import type { SceneEntry } from "./types";

export interface LocationSceneRow {
  sceneNo: number;
  heading: string;
  lineNumber: number;
  setting: Setting | null;
  timeOfDay: string | null;
}

export interface LocationEntry {
  key: string;
  name: string;
  settings: Setting[];
  timesOfDay: string[];
  scenes: LocationSceneRow[];
}

export interface LocationBreakdown {
  locations: LocationEntry[];
  otherHeadings: LocationSceneRow[];
  sceneCount: number;
}

/** Written by the writer on the locations sheet, tied to a location by its key. */
export interface LocationDetails {
  location_key: string;
  display_name: string | null;
  description: string | null;
  address: string | null;
  scouting_notes: string | null;
}

export function groupScenesByLocation(scenes: readonly SceneEntry[]): LocationBreakdown {
  const byKey = new Map<string, LocationEntry>();
  const otherHeadings: LocationSceneRow[] = [];
  for (const scene of scenes) {
    const parts = parseSceneHeading(scene.heading);
    const row: LocationSceneRow = {
      sceneNo: scene.sceneNo,
      heading: scene.heading,
      lineNumber: scene.lineNumber,
      setting: parts?.setting ?? null,
      timeOfDay: parts?.timeOfDay ?? null,
    };
    if (!parts || !parts.setting || parts.locationKey === "") {
      otherHeadings.push(row);
      continue;
    }
    let entry = byKey.get(parts.locationKey);
    if (!entry) {
      entry = { key: parts.locationKey, name: parts.locationName, settings: [], timesOfDay: [], scenes: [] };
      byKey.set(parts.locationKey, entry);
    }
    if (!entry.settings.includes(parts.setting)) entry.settings.push(parts.setting);
    if (parts.timeOfDay !== null && !entry.timesOfDay.includes(parts.timeOfDay)) entry.timesOfDay.push(parts.timeOfDay);
    entry.scenes.push(row);
  }
  return { locations: [...byKey.values()], otherHeadings, sceneCount: scenes.length };
}
