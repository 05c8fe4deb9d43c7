/** The writer's profile of one character, edited inside its card on the cast sheet. */
import { type FormEvent, useEffect, useId, useRef, useState } from "react";
import {
  type CharacterProfile,
  countWords,
  DESCRIPTION_EXAMPLE,
  DESCRIPTION_PROMPTS,
  MIN_DESCRIPTION_WORDS,
} from "../../screenplay";
import { PROFILE_FIELD_LIMITS, profileFields, profileFromFields, type ProfileFields } from "./sheetRecords";
import { SheetFormFooter } from "./SheetFormFooter";

export interface CharacterProfileFormProps {
  cueName: string;
  profile: CharacterProfile | null | undefined;
  isSaving: boolean;
  error?: string | null;
  onCancel: () => void;
  onSave: (profile: CharacterProfile) => void;
}

/** "12/20 words", or "23/20 words — enough to draw from" once the description is long enough. */
export function descriptionWordsText(words: number): string {
  const base = `${words}/${MIN_DESCRIPTION_WORDS} words`;
  return words >= MIN_DESCRIPTION_WORDS ? `${base} — enough to draw from` : base;
}

export function CharacterProfileForm({ cueName, profile, isSaving, error, onCancel, onSave }: CharacterProfileFormProps) {
  const [fields, setFields] = useState<ProfileFields>(() => profileFields(cueName, profile));
  // The stored values the fields started from: a newly stored profile replaces only the fields the
  // writer has not edited since.
  const stored = useRef(fields);
  useEffect(() => {
    const next = profileFields(cueName, profile);
    const before = stored.current;
    stored.current = next;
    setFields((current) => {
      const merged = { ...current };
      for (const key of Object.keys(next) as (keyof ProfileFields)[]) {
        if (current[key] === before[key]) merged[key] = next[key];
      }
      return merged;
    });
  }, [cueName, profile]);

  const id = useId();
  const set = (key: keyof ProfileFields) => (event: { target: { value: string } }) =>
    setFields((current) => ({ ...current, [key]: event.target.value }));
  const words = countWords(fields.description);
  const blankName = fields.canonicalName.trim() === "";

  const submit = (event: FormEvent) => {
    event.preventDefault();
    const result = profileFromFields(cueName, fields);
    if (result && !isSaving) onSave(result);
  };

  return (
    <form className="writer-sheet-form" onSubmit={submit} aria-label={`${cueName} profile`}>
      <p className="writer-sheet-form__source">Script cue: {cueName}</p>
      <label htmlFor={`${id}-name`}>Canonical name</label>
      <input
        id={`${id}-name`}
        type="text"
        required
        maxLength={PROFILE_FIELD_LIMITS.canonical_name}
        value={fields.canonicalName}
        onChange={set("canonicalName")}
      />
      <label htmlFor={`${id}-gender`}>Gender</label>
      <select id={`${id}-gender`} value={fields.gender} onChange={set("gender")}>
        <option value="">Use script inference</option>
        <option value="female">Female</option>
        <option value="male">Male</option>
        <option value="nonbinary">Nonbinary</option>
        <option value="unknown">Unspecified</option>
      </select>
      <label htmlFor={`${id}-age`}>Age range</label>
      <input
        id={`${id}-age`}
        type="text"
        maxLength={PROFILE_FIELD_LIMITS.age_range}
        placeholder="e.g. early 30s"
        value={fields.ageRange}
        onChange={set("ageRange")}
      />
      <div className="writer-sheet-form__label-row">
        <label htmlFor={`${id}-description`}>Description</label>
        <span
          className={words >= MIN_DESCRIPTION_WORDS ? "writer-sheet-form__words is-enough" : "writer-sheet-form__words"}
          data-testid="description-words"
        >
          {descriptionWordsText(words)}
        </span>
      </div>
      <textarea
        id={`${id}-description`}
        rows={4}
        maxLength={PROFILE_FIELD_LIMITS.description}
        placeholder={DESCRIPTION_EXAMPLE}
        value={fields.description}
        onChange={set("description")}
      />
      <ul className="writer-sheet-form__prompts">
        {DESCRIPTION_PROMPTS.map((prompt) => (
          <li key={prompt}>{prompt}</li>
        ))}
      </ul>
      <label htmlFor={`${id}-background`}>Background / backstory</label>
      <textarea
        id={`${id}-background`}
        rows={4}
        maxLength={PROFILE_FIELD_LIMITS.background}
        placeholder="Private development notes for this character"
        value={fields.background}
        onChange={set("background")}
      />
      <SheetFormFooter error={error} isSaving={isSaving} saveLabel="Save profile" saveDisabled={blankName} onCancel={onCancel} />
    </form>
  );
}
