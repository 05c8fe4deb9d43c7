import { desktopBridge, type DesktopBridge } from "../desktop/bridge";
import { pickService } from "../desktop/pick-service";

/** An update the updater found: downloading installs it once its signature verified. */
export interface AvailableUpdate {
  version: string;
  /** The release notes with surrounding white space removed; "" when there are none. */
  notes: string;
  date: string | null;
  /** `onFraction` gets null while the size is unknown, else the downloaded share (0..1). */
  downloadAndInstall(onFraction: (fraction: number | null) => void): Promise<void>;
}

export interface UpdateClient {
  supported: boolean;
  /** False for a build that carries no usable update key: it refuses every check before asking anyone. */
  canCheck(): Promise<boolean>;
  currentVersion(): Promise<string>;
  check(): Promise<AvailableUpdate | null>;
  relaunch(): Promise<void>;
}

/** The updater's answer to a check (null: nothing newer). */
interface UpdateRecord {
  rid: number;
  version: string;
  date: string | null;
  body: string | null;
  currentVersion: string;
}

/** One event of a download, as the native updater reports it. */
export type DownloadEvent =
  | { event: "Started"; data: { contentLength: number | null } }
  | { event: "Progress"; data: { chunkLength: number } }
  | { event: "Finished"; data?: null };

/** The native event a download's progress arrives under. */
export const UPDATER_DOWNLOAD_EVENT = "quillframe://updater-download";

/** Turns the download's events into the share downloaded: none until the size is known, 1 at the end. */
export function downloadProgress(onFraction: (fraction: number | null) => void): (event: DownloadEvent) => void {
  let total: number | null = null;
  let downloaded = 0;
  return (event) => {
    if (event.event === "Started") {
      total = event.data.contentLength ? event.data.contentLength : null;
      onFraction(total === null ? null : 0);
    } else if (event.event === "Progress") {
      downloaded += event.data.chunkLength;
      onFraction(total === null ? null : Math.min(downloaded / total, 1));
    } else {
      onFraction(1);
    }
  };
}

export function desktopUpdateClient(bridge: DesktopBridge = desktopBridge): UpdateClient {
  return {
    supported: true,
    canCheck: () => bridge.invoke<boolean>("plugin:updater|can_check"),
    currentVersion: () => bridge.appVersion(),
    async check() {
      const record = await bridge.invoke<UpdateRecord | null>("plugin:updater|check");
      if (!record) return null;
      return {
        version: record.version,
        notes: (record.body ?? "").trim(),
        date: record.date ?? null,
        async downloadAndInstall(onFraction) {
          const report = downloadProgress(onFraction);
          const stop = await bridge.listen<{ id: number } & DownloadEvent>(UPDATER_DOWNLOAD_EVENT, (payload) => {
            if (payload.id === record.rid) report(payload);
          });
          try {
            await bridge.invoke("plugin:updater|download_and_install", { rid: record.rid });
          } finally {
            stop();
          }
        },
      };
    },
    relaunch: () => bridge.restart(),
  };
}

/** Outside the desktop program there is nothing to update. */
export const browserUpdateClient: UpdateClient = {
  supported: false,
  canCheck: async () => false,
  currentVersion: async () => "0.0.0-browser",
  check: async () => null,
  relaunch: async () => undefined,
};

export function createUpdateClient(): UpdateClient {
  return pickService(() => desktopUpdateClient(), () => browserUpdateClient);
}
