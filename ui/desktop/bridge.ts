import { fetchTransport, type Transport } from "./transport";

/**
 * The page's bridge to the native core, the one way page code reaches it. Every call answers `{ok}` or
 * `{err}`: the promise resolves with the value, or rejects with the error exactly as the native side
 * gave it (a string for file and shell commands and for the channel's own refusals, an error record
 * `{kind, message, ...}` for account and sync commands). Events arrive through
 * `window.__quillframeEvent(name, payload)`. Outside the desktop program its calls fail, and each page
 * service falls back to its stand-alone form.
 */

/** The event the window's close request is offered under (native name, not for page code). */
export const closeRequestedEvent = "quillframe://close-requested";

export type CloseRequestedEvent = { preventDefault(): void };
export type MessageOptions = {
  title?: string;
  kind?: "warning" | "info";
  okLabel?: string;
  cancelLabel?: string;
};

type Handler = (payload: unknown) => void;

export interface DesktopBridge {
  isDesktop(): boolean;
  invoke<T>(command: string, args?: Record<string, unknown>): Promise<T>;
  invokeRaw<T>(command: string, body: Uint8Array, headers: Record<string, string>): Promise<T>;
  listen<T>(event: string, handler: (payload: T) => void): Promise<() => void>;
  setTitle(title: string): Promise<void>;
  onCloseRequested(handler: (event: CloseRequestedEvent) => void | Promise<void>): Promise<() => void>;
  destroyWindow(): Promise<void>;
  /** Answers true only when the first (confirming) button was pressed. */
  message(text: string, options: MessageOptions): Promise<boolean>;
  logToNative(level: "warn" | "error", message: string, location?: string): Promise<void>;
  openUrl(url: string): Promise<void>;
  appVersion(): Promise<string>;
  restart(): Promise<void>;
  /** Hands one native event to its listeners (what `window.__quillframeEvent` calls). */
  deliver(event: string, payload: unknown): void;
}

function answerOf<T>(command: string, body: unknown): T {
  if (body !== null && typeof body === "object") {
    if ("ok" in body) return (body as { ok: T }).ok;
    if ("err" in body) throw (body as { err: unknown }).err;
  }
  throw `The app gave no usable answer to ${command}.`;
}

export function createBridge(transport: Transport, desktop: () => boolean): DesktopBridge {
  const handlers = new Map<string, Set<Handler>>();

  async function call<T>(command: string, body: string | Uint8Array, headers: Record<string, string>) {
    let answer: unknown;
    try {
      answer = await transport.post(command, body, headers);
    } catch {
      throw `The app did not answer ${command}.`;
    }
    return answerOf<T>(command, answer);
  }

  const bridge: DesktopBridge = {
    isDesktop: desktop,
    invoke: (command, args) =>
      call(command, JSON.stringify(args ?? {}), { "content-type": "application/json" }),
    invokeRaw: (command, body, headers) =>
      call(command, body, { ...headers, "content-type": "application/octet-stream" }),

    async listen<T>(event: string, handler: (payload: T) => void) {
      const own: Handler = (payload) => handler(payload as T);
      const set = handlers.get(event) ?? new Set<Handler>();
      handlers.set(event, set);
      set.add(own);
      let eventId: number;
      try {
        eventId = await bridge.invoke<number>("plugin:event|listen", { event });
      } catch (error) {
        set.delete(own);
        throw error;
      }
      let listening = true;
      return () => {
        if (!listening) return;
        listening = false;
        set.delete(own);
        void bridge.invoke("plugin:event|unlisten", { event, eventId }).catch(() => undefined);
      };
    },

    setTitle: (title) => bridge.invoke("plugin:window|set_title", { title }),
    destroyWindow: () => bridge.invoke("plugin:window|destroy"),

    onCloseRequested: (handler) =>
      bridge.listen(closeRequestedEvent, async () => {
        let prevented = false;
        // A handler that throws keeps the window: closing must never lose work by accident.
        await handler({ preventDefault: () => void (prevented = true) });
        if (!prevented) await bridge.destroyWindow();
      }),

    message: (text, options) =>
      bridge.invoke<boolean>("plugin:dialog|message", {
        message: text,
        title: options.title,
        kind: options.kind,
        okLabel: options.okLabel,
        cancelLabel: options.cancelLabel,
      }),
    logToNative: (level, message, location) =>
      bridge.invoke("plugin:log|log", { level: level === "warn" ? 4 : 5, message, location }),
    openUrl: (url) => bridge.invoke("plugin:opener|open_url", { url }),
    appVersion: () => bridge.invoke<string>("plugin:app|version"),
    restart: () => bridge.invoke("plugin:process|restart"),

    deliver(event, payload) {
      for (const handler of [...(handlers.get(event) ?? [])]) {
        try {
          const result = handler(payload) as unknown;
          if (result instanceof Promise) result.catch((error) => console.error(`listener of ${event} failed`, error));
        } catch (error) {
          console.error(`listener of ${event} failed`, error);
        }
      }
    },
  };
  return bridge;
}

/** True when the page runs inside the desktop program (served from its own scheme). */
export function runsInDesktop(): boolean {
  return typeof location !== "undefined" && location.protocol === "quillframe:";
}

/** The bridge of this page over its own command channel. */
export const desktopBridge: DesktopBridge = createBridge(fetchTransport, runsInDesktop);

declare global {
  interface Window {
    __quillframeEvent?: (event: string, payload: unknown) => void;
  }
}
if (typeof window !== "undefined") window.__quillframeEvent = desktopBridge.deliver;
