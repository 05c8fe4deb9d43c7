// Reads a PDF back with poppler's command-line tools (poppler-utils), for tests.
import { execFileSync } from "node:child_process";
import { mkdtempSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";

export function writeTempPdf(bytes: Uint8Array, name = "script.pdf"): string {
  const path = join(mkdtempSync(join(tmpdir(), "qf-pdf-")), name);
  writeFileSync(path, bytes);
  return path;
}

const run = (tool: string, args: string[]) => execFileSync(tool, args, { encoding: "utf8" });

/** The text of one page (from 1), laid out as on the page. */
export function pageText(path: string, page: number): string {
  return run("pdftotext", ["-layout", "-f", String(page), "-l", String(page), path, "-"]);
}

/** The text of every page, split at form feeds. */
export function allPageTexts(path: string): string[] {
  const pages = run("pdftotext", ["-layout", path, "-"]).split("\f");
  if (pages.at(-1)?.trim() === "") pages.pop();
  return pages;
}

export interface PdfFontRow {
  name: string;
  type: string;
  embedded: boolean;
  subset: boolean;
}

export function pdfFonts(path: string): PdfFontRow[] {
  const lines = run("pdffonts", [path]).split("\n").slice(2).filter((l) => l.trim() !== "");
  return lines.map((line) => {
    const cols = line.trim().split(/\s+/);
    // name, type (one or two words), encoding, emb, sub, uni, object, ID
    const [emb, sub] = cols.slice(-5, -3);
    return { name: cols[0], type: cols.slice(1, -6).join(" "), embedded: emb === "yes", subset: sub === "yes" };
  });
}

export function pdfInfo(path: string): Record<string, string> {
  const out: Record<string, string> = {};
  for (const line of run("pdfinfo", [path]).split("\n")) {
    const m = /^([^:]+):\s*(.*)$/.exec(line);
    if (m) out[m[1]] = m[2];
  }
  return out;
}
