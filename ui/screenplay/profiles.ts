// The writer's own character profiles laid over the analysed characters, and when a profile is complete.

import { canonicalCueName, type ScriptBreakdown } from "./characters";

/** Written by the writer on the cast sheet, tied to a character by its canonical cue name. */
export interface CharacterProfile {
  cue_name: string;
  canonical_name: string;
  gender: "male" | "female" | "nonbinary" | "unknown" | null;
  age_range: string | null;
  description: string | null;
  background: string | null;
}

export type ProfileField = "gender" | "ageRange" | "description";

export interface ProfileReadiness {
  ready: boolean;
  missing: ProfileField[];
  descriptionWordCount: number;
  reason: string;
}

export const MIN_DESCRIPTION_WORDS = 20;
const ACCEPTED_GENDERS = new Set(["male", "female", "nonbinary"]);

export const DESCRIPTION_PROMPTS: readonly string[] = [
  "What would you notice about them from across a room?",
  "How do they carry themselves — and what are they wearing?",
  "What does their face tell you before they speak?",
];
export const DESCRIPTION_EXAMPLE =
  "Mid-forties, broad-shouldered, a boxer's flattened nose. Wears a suit that fit him ten years ago. Watchful, tired around the eyes, and never quite still.";

const PHRASES: Record<ProfileField, string> = {
  gender: "a gender",
  ageRange: "an age range",
  description: `a description of at least ${MIN_DESCRIPTION_WORDS} words`,
};

/** Pieces of the trimmed text between white space that hold a letter or a digit of any script. */
export function countWords(text: string | null | undefined): number {
  if (!text) return 0;
  const trimmed = text.trim();
  if (trimmed === "") return 0;
  return trimmed.split(/\s+/).filter((piece) => /[\p{L}\p{N}]/u.test(piece)).length;
}

function listed(phrases: string[]): string {
  if (phrases.length <= 1) return phrases.join("");
  if (phrases.length === 2) return `${phrases[0]} and ${phrases[1]}`;
  return `${phrases.slice(0, -1).join(", ")} and ${phrases[phrases.length - 1]}`;
}

export function profileReadiness(profile: {
  gender?: string | null;
  ageRange?: string | null;
  description?: string | null;
}): ProfileReadiness {
  const descriptionWordCount = countWords(profile.description);
  const missing: ProfileField[] = [];
  if (!ACCEPTED_GENDERS.has((profile.gender ?? "").trim().toLowerCase())) missing.push("gender");
  if (!profile.ageRange || profile.ageRange.trim() === "") missing.push("ageRange");
  if (descriptionWordCount < MIN_DESCRIPTION_WORDS) missing.push("description");
  return {
    ready: missing.length === 0,
    missing,
    descriptionWordCount,
    reason: missing.length === 0 ? "" : `Add ${listed(missing.map((field) => PHRASES[field]))} first.`,
  };
}

export function applyCharacterProfiles(
  breakdown: ScriptBreakdown,
  profiles: readonly CharacterProfile[],
): ScriptBreakdown {
  const byName = new Map<string, CharacterProfile>();
  for (const profile of profiles) byName.set(canonicalCueName(profile.cue_name), profile);
  return {
    ...breakdown,
    characters: breakdown.characters.map((character) => {
      const profile = byName.get(canonicalCueName(character.name));
      if (!profile) return character;
      const merged = { ...character, canonicalName: profile.canonical_name };
      if (profile.gender != null) merged.gender = profile.gender;
      if (profile.age_range != null) merged.age = profile.age_range;
      if (profile.description != null) merged.intro = profile.description;
      if (profile.background != null) merged.background = profile.background;
      return merged;
    }),
  };
}
