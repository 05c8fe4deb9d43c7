/**
 * The cast and locations sheets' records: anchors of their cards, the profile and details form results,
 * the sort of the locations, and how the page root keeps a saved record.
 */
import { type CharacterProfile, type LocationDetails, type LocationEntry } from "../../screenplay";

/** Maximum lengths of the profile form's fields, in characters. */
export const PROFILE_FIELD_LIMITS = { canonical_name: 100, age_range: 50, description: 2000, background: 10000 } as const;

export const LOCATION_FIELD_LIMITS = { display_name: 200, description: 2000, address: 500, scouting_notes: 5000 } as const;

export const castAnchor = (cueName: string) => `cast-${encodeURIComponent(cueName)}`;
export const locationAnchor = (locationKey: string) => `location-${encodeURIComponent(locationKey)}`;

const orNull = (text: string) => {
  const trimmed = text.trim();
  return trimmed === "" ? null : trimmed;
};

export interface ProfileFields {
  canonicalName: string;
  gender: string;
  ageRange: string;
  description: string;
  background: string;
}

export function profileFields(cueName: string, profile: CharacterProfile | null | undefined): ProfileFields {
  return {
    canonicalName: profile?.canonical_name ?? cueName,
    gender: profile?.gender ?? "",
    ageRange: profile?.age_range ?? "",
    description: profile?.description ?? "",
    background: profile?.background ?? "",
  };
}

const GENDERS = new Set(["male", "female", "nonbinary", "unknown"]);

/** The profile the form hands over, or null while the canonical name is blank. */
export function profileFromFields(cueName: string, fields: ProfileFields): CharacterProfile | null {
  const canonical = fields.canonicalName.trim();
  if (canonical === "") return null;
  return {
    cue_name: cueName,
    canonical_name: canonical,
    gender: GENDERS.has(fields.gender) ? (fields.gender as CharacterProfile["gender"]) : null,
    age_range: orNull(fields.ageRange),
    description: orNull(fields.description),
    background: orNull(fields.background),
  };
}

export interface LocationFields {
  name: string;
  description: string;
  address: string;
  scoutingNotes: string;
}

export function locationFields(headingName: string, details: LocationDetails | null | undefined): LocationFields {
  return {
    name: details?.display_name || headingName,
    description: details?.description ?? "",
    address: details?.address ?? "",
    scoutingNotes: details?.scouting_notes ?? "",
  };
}

export function detailsFromFields(
  locationKey: string,
  headingName: string,
  fields: LocationFields,
  canEditProductionNotes: boolean,
): LocationDetails {
  const name = fields.name.trim();
  return {
    location_key: locationKey,
    display_name: name !== "" && name !== headingName ? name : null,
    description: orNull(fields.description),
    address: canEditProductionNotes ? orNull(fields.address) : null,
    scouting_notes: canEditProductionNotes ? orNull(fields.scoutingNotes) : null,
  };
}

export type LocationSort = "appearance" | "scenes";

/** Script order, or most scenes first with equal counts in script order. */
export function sortLocations(locations: readonly LocationEntry[], sort: LocationSort): LocationEntry[] {
  if (sort === "appearance") return [...locations];
  return [...locations].sort((a, b) => b.scenes.length - a.scenes.length);
}

/** A saved profile replaces the one with the same cue (trimmed, upper case) and goes to the end. */
export function withProfile(profiles: readonly CharacterProfile[], profile: CharacterProfile): CharacterProfile[] {
  const cue = profile.cue_name.trim().toUpperCase();
  return [...profiles.filter((p) => p.cue_name.trim().toUpperCase() !== cue), { ...profile, cue_name: cue }];
}

/** Saved details replace those with the same key and go to the end. */
export function withDetails(list: readonly LocationDetails[], details: LocationDetails): LocationDetails[] {
  return [...list.filter((d) => d.location_key !== details.location_key), details];
}

/** The stored profile of a character, its cue compared trimmed and upper-cased. */
export function profileOf(profiles: readonly CharacterProfile[], cueName: string): CharacterProfile | undefined {
  const cue = cueName.trim().toUpperCase();
  return profiles.find((p) => p.cue_name.trim().toUpperCase() === cue);
}
