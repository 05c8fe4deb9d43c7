import type { AvailableUpdate } from "./updateClient";

export type UpdateStatus =
  | { kind: "idle" }
  | { kind: "checking"; manual: boolean }
  | { kind: "available"; update: AvailableUpdate }
  | { kind: "upToDate"; version: string }
  | { kind: "downloading"; update: AvailableUpdate; fraction: number | null }
  | { kind: "installed"; update: AvailableUpdate }
  | { kind: "error"; message: string };

export interface UpdaterState {
  status: UpdateStatus;
  checkNow(): void;
  restart(): void;
  later(): void;
  dismiss(): void;
  autoCheck: boolean;
  setAutoCheck(on: boolean): void;
}
