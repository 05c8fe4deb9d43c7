/**
 * The one place the session and the page root reach the native core from: the page bridge. Outside
 * the desktop program its calls fail, and the session falls back to its stand-alone behaviour.
 */
import * as bridge from "../desktop/bridge";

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

export const desktopBridge: DesktopBridge = bridge;
