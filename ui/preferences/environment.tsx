/**
 * The page environment a host may fill in. The desktop page provides the empty record, so every
 * component ends up with the guarded local-storage store and none of the optional host components.
 */
import { createContext, useContext, useMemo, type ComponentType } from "react";
import { guardPreferenceStore, localPreferenceStore, type PreferenceStore } from "./preferences";

/* eslint-disable @typescript-eslint/no-explicit-any -- the host components define their own props */
export interface WriterEnvironmentComponents {
  SavingGuide?: ComponentType<any>;
  AiInfoBanner?: ComponentType<any>;
  PortraitUpload?: ComponentType<any>;
}
/* eslint-enable @typescript-eslint/no-explicit-any */

export interface WriterEnvironment {
  preferences?: PreferenceStore;
  components?: WriterEnvironmentComponents;
  desktopAppHref?: string;
  trackFeature?: (name: string, details?: Record<string, unknown>) => void;
}

const EMPTY_ENVIRONMENT: WriterEnvironment = {};

export const WriterEnvironmentContext = createContext<WriterEnvironment>(EMPTY_ENVIRONMENT);

export const WriterEnvironmentProvider = WriterEnvironmentContext.Provider;

export function useWriterEnvironment(): WriterEnvironment {
  return useContext(WriterEnvironmentContext);
}

/**
 * The guarded store for the calling component. It is kept for as long as the environment's preferences
 * stay the same, so a component that re-renders warns about failing storage only once.
 */
export function usePreferenceStore(): PreferenceStore {
  const { preferences } = useWriterEnvironment();
  return useMemo(() => guardPreferenceStore(preferences ?? localPreferenceStore), [preferences]);
}
