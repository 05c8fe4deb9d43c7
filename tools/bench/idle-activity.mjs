// What an idle page does, counted, and the processor time its processes take: shared by the idle CPU
// benchmark and the end-to-end test that guards an idle editor.
import { readdirSync, readFileSync } from "node:fs";

// Installed in the page through WebDriver: from then on it counts the frames requested, the timers and
// intervals fired (by where they were set), the page's changes to its own document (by the element
// changed), and it lists the animations running. `window.__qfIdle.read()` answers the counts so far.
export const INSTALL_IDLE_COUNTERS = `
if (!window.__qfIdle) {
  const counts = { frames: 0, timers: 0, intervals: 0, mutations: 0 };
  const where = new Map();
  const wrap = (name, kind) => {
    const original = window[name].bind(window);
    window[name] = function __qfIdleCounter(callback, ...rest) {
      if (typeof callback !== "function") return original(callback, ...rest);
      const site = (new Error().stack ?? "").split("\\n").slice(1).find((l) => l && !l.includes("__qfIdleCounter")) ?? "?";
      return original(function __qfIdleCounter(...args) {
        counts[kind] += 1;
        const key = kind + " " + site.slice(-100);
        where.set(key, (where.get(key) ?? 0) + 1);
        return callback.apply(this, args);
      }, ...rest);
    };
  };
  wrap("requestAnimationFrame", "frames");
  wrap("setTimeout", "timers");
  wrap("setInterval", "intervals");
  const describe = (node) => {
    const el = node.nodeType === 1 ? node : node.parentElement;
    if (!el) return "?";
    const id = el.id ? "#" + el.id : "";
    const cls = typeof el.className === "string" && el.className ? "." + el.className.trim().split(/\\s+/).slice(0, 2).join(".") : "";
    return el.tagName.toLowerCase() + id + cls;
  };
  const observer = new MutationObserver((records) => {
    for (const r of records) {
      counts.mutations += 1;
      const key = "mutation " + r.type + " " + describe(r.target) + (r.attributeName ? " [" + r.attributeName + "]" : "");
      where.set(key, (where.get(key) ?? 0) + 1);
    }
  });
  observer.observe(document.documentElement, { subtree: true, childList: true, attributes: true, characterData: true });
  window.__qfIdle = {
    reset() {
      for (const k of Object.keys(counts)) counts[k] = 0;
      where.clear();
    },
    read() {
      const animations = document.getAnimations()
        .filter((a) => a.playState === "running")
        .map((a) => (a.animationName ?? a.transitionProperty ?? "animation") + " on " + describe(a.effect?.target ?? document.body));
      return { ...counts, animations, where: [...where].sort((a, b) => b[1] - a[1]).slice(0, 20) };
    },
  };
}
return true;`;

export const READ_IDLE_COUNTERS = "return window.__qfIdle.read();";
export const RESET_IDLE_COUNTERS = "window.__qfIdle.reset(); return true;";

function processTable() {
  const byParent = new Map();
  const names = new Map();
  for (const name of readdirSync("/proc").filter((n) => /^\d+$/.test(n))) {
    try {
      const stat = readFileSync(`/proc/${name}/stat`, "utf8");
      const close = stat.lastIndexOf(")");
      const parent = Number(stat.slice(close + 2).split(" ")[1]);
      byParent.set(parent, [...(byParent.get(parent) ?? []), Number(name)]);
      names.set(Number(name), stat.slice(stat.indexOf("(") + 1, close));
    } catch {
      // Ended meanwhile.
    }
  }
  return { byParent, names };
}

/** The process ids under `pid` (itself included) whose name starts with `prefix`. */
export function descendantsNamed(pid, prefix) {
  const { byParent, names } = processTable();
  const tree = [pid];
  for (let i = 0; i < tree.length; i++) tree.push(...(byParent.get(tree[i]) ?? []));
  return tree.filter((p) => names.get(p)?.startsWith(prefix));
}

/** The processes named `prefix…` whose environment holds DISPLAY=`display` (MiniBrowser's web process). */
export function processesOnDisplay(display, prefix) {
  const { names } = processTable();
  return [...names].filter(([pid, name]) => {
    if (!name.startsWith(prefix)) return false;
    try {
      return readFileSync(`/proc/${pid}/environ`, "utf8").split("\0").includes(`DISPLAY=${display}`);
    } catch {
      return false;
    }
  }).map(([pid]) => pid);
}

/** User and system time of `pid` so far, in clock ticks (1/100 s); 0 once it has gone. */
export function cpuTicks(pid) {
  try {
    const stat = readFileSync(`/proc/${pid}/stat`, "utf8");
    const fields = stat.slice(stat.lastIndexOf(")") + 2).split(" ");
    return Number(fields[11]) + Number(fields[12]);
  } catch {
    return 0;
  }
}
