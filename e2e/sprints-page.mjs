// Builds the stand-alone writing-sprint page (ui/dev/sprints.html) and serves it on 127.0.0.1. Shared by the
// sprint browser tests and the sprint benchmark.
import { execFileSync } from "node:child_process";
import { dirname, join, resolve } from "node:path";
import { fileURLToPath } from "node:url";
import { serveFolder } from "./lib/browser.mjs";

export const repo = resolve(dirname(fileURLToPath(import.meta.url)), "..");

export function buildSprintPage() {
  execFileSync("npx", ["vite", "build", "--config", "ui/dev/sprints.vite.config.ts"], { cwd: repo, stdio: "inherit" });
}

/** Resolves to {url, close}. */
export const serveSprintPage = () => serveFolder(join(repo, "build", "sprints"));
