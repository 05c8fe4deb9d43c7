import type { CharacterProfile } from "../screenplay/profiles";
import type { LocationDetails } from "../screenplay/locations";

const cueKey = (name: string) => name.trim().toUpperCase();

/** A saved profile replaces the one with the same cue name and goes to the end, its cue name upper-cased. */
export function withCharacterProfile(list: readonly CharacterProfile[], profile: CharacterProfile): CharacterProfile[] {
  const key = cueKey(profile.cue_name);
  return [...list.filter((p) => cueKey(p.cue_name) !== key), { ...profile, cue_name: key }];
}

/** Saved details replace those of the same location and go to the end. */
export function withLocationDetails(list: readonly LocationDetails[], details: LocationDetails): LocationDetails[] {
  return [...list.filter((d) => d.location_key !== details.location_key), details];
}
