// Counts the test cases of a JUnit XML report (as CTest writes it) and prints {"passed":N,"failed":M}.
import { readFileSync } from "node:fs";

const xml = readFileSync(process.argv[2], "utf8");
let passed = 0;
let failed = 0;
for (const m of xml.matchAll(/<testcase\b([^>]*?)(\/>|>([\s\S]*?)<\/testcase>)/g)) {
  const attrs = m[1];
  const body = m[3] ?? "";
  const status = /\bstatus="([^"]*)"/.exec(attrs)?.[1];
  if (status === "notrun" || status === "disabled" || /<skipped\b/.test(body)) continue;
  if (status === "fail" || /<failure\b|<error\b/.test(body)) failed++;
  else passed++;
}
console.log(JSON.stringify({ passed, failed }));
