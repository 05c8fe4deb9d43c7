/**
 * The one place the session and the page root reach the native core from.
 *
 * MERGE SEAM: the page bridge (ui/desktop/bridge.ts) is being built on another branch. Once it is
 * in the tree, replace the stand-alone body below with:
 *
 *   import * as bridge from "../desktop/bridge";
 *   export const desktopBridge: DesktopBridge = bridge;
 *
 * Until then the page behaves as it does outside the desktop shell.
 */

export interface MessageOptions {
  title?: string;
  kind?: "warning" | "info";
  okLabel?: string;
  cancelLabel?: string;
}

export interface CloseRequestEvent {
  preventDefault(): void;
}

export interface DesktopBridge {
  isDesktop(): boolean;
  invoke<T>(command: string, args?: Record<string, unknown>): Promise<T>;
  invokeRaw<T>(command: string, body: Uint8Array, headers: Record<string, string>): Promise<T>;
  listen<T>(event: string, handler: (payload: T) => void): Promise<() => void>;
  setTitle(title: string): Promise<void> | void;
  onCloseRequested(handler: (event: CloseRequestEvent) => void | Promise<void>): Promise<() => void>;
  /** Answers true only when the first (confirming) button was pressed. */
  message(text: string, options: MessageOptions): Promise<boolean>;
  logToNative(level: "warn" | "error", message: string, location?: string): Promise<void>;
}

const notDesktop = () => Promise.reject(new Error("desktop: not running inside the desktop app"));

export const standaloneBridge: DesktopBridge = {
  isDesktop: () => false,
  invoke: notDesktop,
  invokeRaw: notDesktop,
  listen: notDesktop,
  setTitle: () => undefined,
  onCloseRequested: notDesktop,
  message: notDesktop,
  logToNative: notDesktop,
};

export const desktopBridge: DesktopBridge = standaloneBridge;
