import { desktopBridge, type DesktopBridge } from "../desktop/bridge";

type LogLevel = "warn" | "error";
type ConsoleLike = Pick<Console, "warn" | "error">;

function formatOne(value: unknown): string {
  try {
    if (value instanceof Error) {
      if (value.stack) return value.stack.split("\n").slice(0, 3).join(" | ");
      return `${value.name}: ${value.message}`;
    }
    if (typeof value === "string") return value;
    let json: string | undefined;
    try {
      json = JSON.stringify(value);
    } catch {
      json = undefined;
    }
    return json === undefined ? String(value) : json;
  } catch {
    return "[unprintable]";
  }
}

/** The message of one forwarded console call: each value as text, joined with one blank. */
export function formatLogArguments(values: ArrayLike<unknown>): string {
  return Array.from(values, formatOne).join(" ");
}

/**
 * Sends the page's console warnings and errors, uncaught errors, unhandled rejections and
 * content-security-policy violations to the native log. Inside the desktop shell only; a failed
 * send is dropped silently so that forwarding can never feed a loop of errors.
 */
export function forwardConsoleToLog(
  target: ConsoleLike = console,
  win: Pick<Window, "addEventListener"> = window,
  bridge: DesktopBridge = desktopBridge,
): void {
  if (!bridge.isDesktop()) return;
  const send = (level: LogLevel, message: string) => {
    try {
      bridge.logToNative(level, message).catch(() => undefined);
    } catch {
      /* never let the log break the page */
    }
  };

  for (const level of ["warn", "error"] as const) {
    const previous = target[level];
    target[level] = function forwarded(...args: unknown[]) {
      previous.apply(target, args);
      send(level, formatLogArguments(args));
    };
  }

  win.addEventListener("error", (event) => {
    const e = event as ErrorEvent;
    send("error", `uncaught: ${e.message} (${e.filename}:${e.lineno})`);
  });
  win.addEventListener("unhandledrejection", (event) => {
    send("error", `unhandled rejection: ${formatLogArguments([(event as PromiseRejectionEvent).reason])}`);
  });
  win.addEventListener("securitypolicyviolation", (event) => {
    const e = event as SecurityPolicyViolationEvent;
    send("error", `csp: blocked ${e.blockedURI || "inline"} by ${e.effectiveDirective} (${e.sourceFile || "unknown"}:${e.lineNumber})`);
  });
}
