// The cast sheet and the locations sheet, with the page root's in-memory records behind them.
export { CastSheet, type CastSheetProps, type CastNote } from "./CastSheet";
export { CharacterProfileForm, type CharacterProfileFormProps } from "./CharacterProfileForm";
export { LocationsSheet, type LocationsSheetProps } from "./LocationsSheet";
export { LocationDetailsForm, type LocationDetailsFormProps } from "./LocationDetailsForm";
export {
  useCastAndLocationRecords,
  SIGN_UP_URL,
  type CharacterProfiles,
  type LocationDetailsRecords,
} from "./useCastAndLocationRecords";
export { castAnchor, locationAnchor, LOCATION_FIELD_LIMITS } from "./sheetRecords";
