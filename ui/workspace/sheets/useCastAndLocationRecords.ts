/**
 * The page root's cast profiles and location details. They live in memory for the life of the page:
 * no command stores them, and they are not written into the script nor kept between runs. The page root
 * hands `characterProfiles` and `locationDetails` to the workspace as they are.
 */
import { useCallback, useMemo, useState } from "react";
import { SITE_BASE_URL } from "../../config/siteBaseUrl";
import type { CharacterProfile, LocationDetails } from "../../screenplay";
import { withDetails, withProfile } from "./sheetRecords";

export const SIGN_UP_URL = `${SITE_BASE_URL}/signup?from=desktop`;

export interface CharacterProfiles {
  profiles: CharacterProfile[];
  onSave: (profile: CharacterProfile) => void;
}

export interface LocationDetailsRecords {
  details: LocationDetails[];
  onSave: (details: LocationDetails) => void;
  canEditProductionNotes: boolean;
  signUpHref: string;
}

export function useCastAndLocationRecords(): { characterProfiles: CharacterProfiles; locationDetails: LocationDetailsRecords } {
  const [profiles, setProfiles] = useState<CharacterProfile[]>([]);
  const [details, setDetails] = useState<LocationDetails[]>([]);
  const saveProfile = useCallback((profile: CharacterProfile) => setProfiles((list) => withProfile(list, profile)), []);
  const saveDetails = useCallback((record: LocationDetails) => setDetails((list) => withDetails(list, record)), []);
  const characterProfiles = useMemo(() => ({ profiles, onSave: saveProfile }), [profiles, saveProfile]);
  const locationDetails = useMemo(
    () => ({ details, onSave: saveDetails, canEditProductionNotes: true, signUpHref: SIGN_UP_URL }),
    [details, saveDetails],
  );
  return { characterProfiles, locationDetails };
}
