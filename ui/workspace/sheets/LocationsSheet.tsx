/**
 * The locations sheet (Locations mode): every place the scene headings visit, with its scenes and the
 * writer's details. Needs from the workspace: `groupScenesByLocation(scenes)`, the location picked in the
 * location list as `highlightedLocation`, `useSceneNavigation().pickSceneOnSheet` as `onSceneSelect`,
 * and `locationDetails` (details, onSave, canEditProductionNotes, signUpHref). The workspace mounts it
 * only in Locations mode, so its sort order and open form start afresh each time.
 */
import { useEffect, useRef, useState } from "react";
import type { LocationBreakdown, LocationDetails, LocationEntry, LocationSceneRow } from "../../screenplay";
import { counted } from "../panels/plural";
import { LocationDetailsForm } from "./LocationDetailsForm";
import { locationAnchor, type LocationSort, sortLocations } from "./sheetRecords";
import { useSavingState } from "./useSavingState";
import "./sheets.css";

export interface LocationsSheetProps {
  breakdown: LocationBreakdown;
  highlightedLocation?: string | null;
  onSceneSelect: (sceneNo: number) => void;
  details?: LocationDetails[];
  onDetailsSave?: (details: LocationDetails) => void;
  savingKey?: string | null;
  detailsError?: string | null;
  detailsLoadError?: string | null;
  canEditProductionNotes?: boolean;
  signUpHref?: string;
}

const NO_DETAILS: LocationDetails[] = [];

export function LocationsSheet({
  breakdown,
  highlightedLocation = null,
  onSceneSelect,
  details = NO_DETAILS,
  onDetailsSave,
  savingKey,
  detailsError = null,
  detailsLoadError = null,
  canEditProductionNotes = false,
  signUpHref,
}: LocationsSheetProps) {
  const [sort, setSort] = useState<LocationSort>("appearance");
  const [openKey, setOpenKey] = useState<string | null>(null);
  const saving = useSavingState(savingKey, detailsError, () => setOpenKey(null));
  const sheet = useRef<HTMLDivElement>(null);

  useEffect(() => {
    if (!highlightedLocation) return;
    const card = sheet.current?.querySelector(`[id="${locationAnchor(highlightedLocation)}"]`);
    card?.scrollIntoView?.({ block: "center", behavior: "smooth" });
  }, [highlightedLocation]);

  const { locations, otherHeadings } = breakdown;
  if (locations.length === 0 && otherHeadings.length === 0) {
    return (
      <div className="writer-sheet writer-sheet--empty" aria-label="Locations">
        <h2>No locations yet</h2>
        <p>
          Start each scene with a heading like INT. KITCHEN - NIGHT or EXT. BEACH - DAY, and every place your script
          visits will show up here.
        </p>
      </div>
    );
  }

  const editable = onDetailsSave !== undefined && !detailsLoadError;
  const save = (record: LocationDetails) => {
    onDetailsSave?.(record);
    saving.submitted(record.location_key);
  };

  return (
    <div className="writer-sheet" ref={sheet} aria-label="Locations">
      <header className="writer-sheet__header">
        <h2>Locations</h2>
        <p data-testid="locations-summary">
          {`${counted(locations.length, "location")} · ${counted(breakdown.sceneCount, "scene")}`}
        </p>
        {locations.length > 1 && (
          <div role="group" aria-label="Sort locations" className="writer-sheet__sort">
            <button type="button" aria-pressed={sort === "appearance"} onClick={() => setSort("appearance")}>
              Script order
            </button>
            <button type="button" aria-pressed={sort === "scenes"} onClick={() => setSort("scenes")}>
              Most scenes
            </button>
          </div>
        )}
      </header>
      {detailsLoadError && (
        <p className="writer-sheet__alert" role="alert">
          {detailsLoadError}
        </p>
      )}
      {locations.length > 0 && (
        <ol className="writer-sheet__grid">
          {sortLocations(locations, sort).map((location) => {
            const stored = details.find((entry) => entry.location_key === location.key);
            return (
              <LocationCard
                key={location.key}
                location={location}
                stored={stored}
                highlighted={location.key === highlightedLocation}
                editable={editable && openKey !== location.key}
                onEdit={() => setOpenKey(location.key)}
                onSceneSelect={onSceneSelect}
              >
                {openKey === location.key && (
                  <LocationDetailsForm
                    // Rebuilt whenever the stored details of this place change.
                    key={JSON.stringify(stored ?? null)}
                    locationKey={location.key}
                    scriptName={location.name}
                    details={stored}
                    canEditProductionNotes={canEditProductionNotes}
                    signUpHref={signUpHref}
                    isSaving={savingKey === location.key}
                    error={detailsError}
                    onCancel={() => setOpenKey(null)}
                    onSave={save}
                  />
                )}
              </LocationCard>
            );
          })}
        </ol>
      )}
      {otherHeadings.length > 0 && (
        <section className="writer-sheet__other" aria-label="Other headings">
          <h3>Other headings</h3>
          <p>Scenes whose heading names no INT. or EXT. place, such as a montage or a forced heading.</p>
          <SceneLinks scenes={otherHeadings} onSceneSelect={onSceneSelect} />
        </section>
      )}
    </div>
  );
}

interface LocationCardProps {
  location: LocationEntry;
  stored: LocationDetails | undefined;
  highlighted: boolean;
  editable: boolean;
  onEdit: () => void;
  onSceneSelect: (sceneNo: number) => void;
  children: React.ReactNode;
}

function LocationCard({ location, stored, highlighted, editable, onEdit, onSceneSelect, children }: LocationCardProps) {
  const name = stored?.display_name || location.name;
  return (
    <li
      id={locationAnchor(location.key)}
      className={highlighted ? "writer-sheet-card is-highlighted" : "writer-sheet-card"}
      aria-label={name}
    >
      <div className="writer-sheet-card__top">
        <h3 className="writer-sheet-card__name">{name}</h3>
        <span className="writer-sheet-card__count">{counted(location.scenes.length, "scene")}</span>
        {editable && (
          <button type="button" className="writer-sheet-card__edit" aria-label={`Edit ${name} details`} onClick={onEdit}>
            Edit
          </button>
        )}
      </div>
      {stored?.display_name && <p className="writer-sheet-card__source">In the script: {location.name}</p>}
      <p className="writer-sheet-card__tags">
        {location.settings.map((setting) => (
          <span key={setting} className="writer-tag">
            {setting.toUpperCase()}
          </span>
        ))}
        {location.timesOfDay.map((time) => (
          <span key={`time:${time}`} className="writer-tag">
            {time}
          </span>
        ))}
      </p>
      {stored?.description && <p className="writer-sheet-card__description writer-sheet-card__lines">{stored.description}</p>}
      {stored?.address && (
        <p className="writer-sheet-card__row">
          <span>Address</span> {stored.address}
        </p>
      )}
      {stored?.scouting_notes && (
        <p className="writer-sheet-card__row writer-sheet-card__lines">
          <span>Scouting</span> {stored.scouting_notes}
        </p>
      )}
      <SceneLinks scenes={location.scenes} onSceneSelect={onSceneSelect} />
      {children}
    </li>
  );
}

function SceneLinks({ scenes, onSceneSelect }: { scenes: LocationSceneRow[]; onSceneSelect: (sceneNo: number) => void }) {
  return (
    <ul className="writer-sheet-card__scenes">
      {scenes.map((scene) => (
        <li key={`${scene.sceneNo}:${scene.lineNumber}`}>
          <button
            type="button"
            className="writer-sheet-card__scene"
            aria-label={`Go to scene ${scene.sceneNo}: ${scene.heading}`}
            onClick={() => onSceneSelect(scene.sceneNo)}
          >
            {`${scene.sceneNo} ${scene.heading}`}
          </button>
        </li>
      ))}
    </ul>
  );
}
