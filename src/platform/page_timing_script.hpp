#pragma once

// What a page recorded of its own load, as JSON text: when its first script ran
// (window.__qfFirstScriptAt), its time origin, and the navigation's and each resource's moments (ms after
// the origin). Evaluated by the program's start-up report and by the benchmark's bare window alike, so
// the two breakdowns compare the same figures.
namespace qf::platform {

inline constexpr const char* page_timing_script = R"((() => {
  const nav = performance.getEntriesByType("navigation")[0];
  const pick = (e) => e && { name: e.name, start: e.startTime, requestStart: e.requestStart,
    responseStart: e.responseStart, responseEnd: e.responseEnd, domInteractive: e.domInteractive };
  return JSON.stringify({ firstScriptAt: window.__qfFirstScriptAt ?? null, origin: performance.timeOrigin,
    navigation: pick(nav) ?? null, resources: performance.getEntriesByType("resource").map(pick) });
})())";

}  // namespace qf::platform
