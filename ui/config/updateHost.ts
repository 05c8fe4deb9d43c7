/** The build's update server host (vite.config.ts takes it from the same setting the native build uses). */
declare const __QF_UPDATE_HOST__: string;

/** The host the update check reaches, named to the writer in the settings text and in errors. */
export const UPDATE_HOST: string = __QF_UPDATE_HOST__;
