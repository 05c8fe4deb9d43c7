/** The writer's details of one place, edited inside its card on the locations sheet. */
import { type FormEvent, useId, useState } from "react";
import type { LocationDetails } from "../../screenplay";
import { detailsFromFields, LOCATION_FIELD_LIMITS, locationFields, type LocationFields } from "./sheetRecords";
import { SheetFormFooter } from "./SheetFormFooter";

export interface LocationDetailsFormProps {
  locationKey: string;
  /** The name from the scene headings. */
  scriptName: string;
  details: LocationDetails | null | undefined;
  canEditProductionNotes: boolean;
  signUpHref?: string;
  isSaving: boolean;
  error?: string | null;
  onCancel: () => void;
  onSave: (details: LocationDetails) => void;
}

export function LocationDetailsForm({
  locationKey,
  scriptName,
  details,
  canEditProductionNotes,
  signUpHref,
  isSaving,
  error,
  onCancel,
  onSave,
}: LocationDetailsFormProps) {
  const [fields, setFields] = useState<LocationFields>(() => locationFields(scriptName, details));
  const id = useId();
  const set = (key: keyof LocationFields) => (event: { target: { value: string } }) =>
    setFields((current) => ({ ...current, [key]: event.target.value }));

  const submit = (event: FormEvent) => {
    event.preventDefault();
    if (!isSaving) onSave(detailsFromFields(locationKey, scriptName, fields, canEditProductionNotes));
  };

  return (
    <form className="writer-sheet-form" onSubmit={submit} aria-label={`${scriptName} details`}>
      <p className="writer-sheet-form__source">From the scene headings: {scriptName}</p>
      <label htmlFor={`${id}-name`}>Name</label>
      <input id={`${id}-name`} type="text" maxLength={LOCATION_FIELD_LIMITS.display_name} value={fields.name} onChange={set("name")} />
      <label htmlFor={`${id}-description`}>Description</label>
      <textarea
        id={`${id}-description`}
        rows={4}
        maxLength={LOCATION_FIELD_LIMITS.description}
        placeholder="What does it look and feel like? Era, light, condition, what's on the walls."
        value={fields.description}
        onChange={set("description")}
      />
      <fieldset className="writer-sheet-form__group">
        <legend>Shooting notes</legend>
        {canEditProductionNotes ? (
          <p>Private to you. Never shown on a published screenplay.</p>
        ) : (
          <p>
            <a href={signUpHref} target="_blank" rel="noreferrer">
              Sign in
            </a>{" "}
            to keep a real address and scouting notes with your draft.
          </p>
        )}
        <label htmlFor={`${id}-address`}>Address</label>
        <input
          id={`${id}-address`}
          type="text"
          maxLength={LOCATION_FIELD_LIMITS.address}
          placeholder="Where you might shoot it"
          disabled={!canEditProductionNotes}
          value={fields.address}
          onChange={set("address")}
        />
        <label htmlFor={`${id}-scouting`}>Scouting notes</label>
        <textarea
          id={`${id}-scouting`}
          rows={3}
          maxLength={LOCATION_FIELD_LIMITS.scouting_notes}
          placeholder="Access, permits, power, parking, noise, contacts"
          disabled={!canEditProductionNotes}
          value={fields.scoutingNotes}
          onChange={set("scoutingNotes")}
        />
      </fieldset>
      <SheetFormFooter error={error} isSaving={isSaving} saveLabel="Save details" onCancel={onCancel} />
    </form>
  );
}
