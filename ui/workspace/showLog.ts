import { desktopBridge, type DesktopBridge } from "../desktop/bridge";

/** Shows the log file (or its folder) in the system file manager. */
export function showLog(bridge: DesktopBridge = desktopBridge): Promise<void> {
  return bridge.invoke<void>("show_log");
}

/** Help › "Show Log…": a failure only reaches the log, the writer sees nothing. */
export function showLogFromMenu(bridge: DesktopBridge = desktopBridge): Promise<void> {
  return showLog(bridge).catch((error: unknown) => console.error("desktop: could not show the log", error));
}
