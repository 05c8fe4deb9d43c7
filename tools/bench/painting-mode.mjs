// The painting mode a running web process was started with, so that a benchmark's floor (the bare
// window, the bare editor in MiniBrowser) paints the way the program chose to on this machine.
import { readFileSync } from "node:fs";

export const CPU_PAINTING = "WEBKIT_SKIA_ENABLE_CPU_RENDERING";

/** The web process's value of the engine's CPU painting switch; undefined when unset (the default). */
export function paintingModeOf(webProcess) {
  const entry = readFileSync(`/proc/${webProcess}/environ`, "utf8")
    .split("\0")
    .find((e) => e.startsWith(`${CPU_PAINTING}=`));
  return entry?.slice(CPU_PAINTING.length + 1);
}

/** The environment that makes another WebKitGTK program paint the same way. */
export function paintingEnv(value) {
  const env = { ...process.env };
  if (value === undefined) delete env[CPU_PAINTING];
  else env[CPU_PAINTING] = value;
  return env;
}

export function paintingLabel(value) {
  if (value === undefined) return "the engine's default (through OpenGL)";
  return `${CPU_PAINTING}=${value} (${value === "0" ? "through OpenGL" : "with the CPU"})`;
}
