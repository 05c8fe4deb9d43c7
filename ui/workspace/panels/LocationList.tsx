/**
 * The "locations" side list. Needs from the workspace: `groupScenesByLocation(scenes)` (computed only
 * while Locations mode is on or this list is open), the stored `LocationDetails` for the names the
 * writer gave, and `onLocationSelect` that highlights the location and switches to Locations mode.
 */
import { memo } from "react";
import type { LocationBreakdown, LocationDetails } from "../../screenplay";
import { counted } from "./plural";
import "./panels.css";

export interface LocationListProps {
  breakdown: LocationBreakdown;
  onLocationSelect: (key: string) => void;
  details?: LocationDetails[];
}

export const NO_LOCATIONS_TEXT =
  "No locations yet. Start a scene with a heading like INT. KITCHEN - NIGHT and the place will show up here.";

const NO_DETAILS: LocationDetails[] = [];

/** The writer's name for a place when one is stored, else the name from the headings. */
export function locationDisplayName(key: string, headingName: string, details: readonly LocationDetails[]): string {
  const stored = details.find((entry) => entry.location_key === key)?.display_name;
  return stored ? stored : headingName;
}

export const LocationList = memo(function LocationList({ breakdown, onLocationSelect, details = NO_DETAILS }: LocationListProps) {
  const { locations } = breakdown;
  return (
    <nav className="writer-side-list writer-location-list" aria-label="Locations">
      {locations.length === 0 ? (
        <p className="writer-side-list__empty">{NO_LOCATIONS_TEXT}</p>
      ) : (
        <ul>
          {locations.map((location) => {
            const name = locationDisplayName(location.key, location.name, details);
            return (
              <li key={location.key}>
                <button
                  type="button"
                  className="writer-side-list__row"
                  aria-label={`Open ${name} on the locations sheet`}
                  onClick={() => onLocationSelect(location.key)}
                >
                  <span className="writer-side-list__line">
                    <span className="writer-side-list__name">{name}</span>
                    <span className="writer-side-list__count" title={counted(location.scenes.length, "scene")}>
                      {location.scenes.length}
                    </span>
                  </span>
                  <span className="writer-side-list__tags">
                    {location.settings.map((setting) => (
                      <span key={setting} className="writer-tag">
                        {setting}
                      </span>
                    ))}
                  </span>
                </button>
              </li>
            );
          })}
        </ul>
      )}
    </nav>
  );
});
