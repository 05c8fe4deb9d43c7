// Files for the format tests, made at test time with Debian's tools (nothing binary is committed):
// Word files by python3-docx and LibreOffice, PDFs by LibreOffice, an image-only PDF by img2pdf.
import { execFileSync } from "node:child_process";
import { mkdtempSync, readFileSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { basename, dirname, join } from "node:path";
import { fileURLToPath } from "node:url";

const here = dirname(fileURLToPath(import.meta.url));

export const scratchFolder = (prefix = "qf-formats-") => mkdtempSync(join(tmpdir(), prefix));

export interface DocxParagraphSpec {
  text: string;
  style?: string;
  align?: "center" | "right";
  indent_pt?: number;
  caps?: boolean;
  /** Text written after a hard page break inside the same paragraph. */
  page_break_after?: string;
}

export function makeDocx(paragraphs: DocxParagraphSpec[]): Uint8Array {
  const path = join(scratchFolder(), "fixture.docx");
  execFileSync("/usr/bin/python3", [join(here, "make_docx.py")], { input: JSON.stringify({ path, paragraphs }) });
  return new Uint8Array(readFileSync(path));
}

/**
 * How long a LibreOffice conversion may take: a fresh profile's first start takes many seconds on a
 * loaded two-core machine, so the bound sits far above any plausible time and only stops a hang. Tests
 * that convert allow LIBREOFFICE_TEST_MS.
 */
export const LIBREOFFICE_SPAWN_MS = 600_000;
export const LIBREOFFICE_TEST_MS = LIBREOFFICE_SPAWN_MS + 60_000;

/** Converts a file with LibreOffice headless ("docx" or "pdf"), in a profile of its own. */
export function libreOfficeConvert(name: string, contents: string | Uint8Array, to: "docx" | "pdf"): Uint8Array {
  const folder = scratchFolder("qf-lo-");
  const input = join(folder, name);
  writeFileSync(input, contents);
  execFileSync(
    "soffice",
    [`-env:UserInstallation=file://${folder}/profile`, "--headless", "--convert-to", to, "--outdir", folder, input],
    { stdio: "ignore", timeout: LIBREOFFICE_SPAWN_MS },
  );
  return new Uint8Array(readFileSync(join(folder, basename(name).replace(/\.[^.]+$/, `.${to}`))));
}

/** A one-page PDF holding only a scanned-looking image, no text. */
export function imageOnlyPdf(): Uint8Array {
  const folder = scratchFolder("qf-img-");
  const png = join(folder, "scan.png");
  execFileSync("/usr/bin/python3", ["-c", `from PIL import Image, ImageDraw
im = Image.new("L", (850, 1100), 255)
d = ImageDraw.Draw(im)
for y in range(100, 1000, 30):
    d.line((100, y, 750, y), fill=0, width=3)
im.save(${JSON.stringify(png)})`]);
  const pdf = join(folder, "scan.pdf");
  execFileSync("img2pdf", [png, "-o", pdf]);
  return new Uint8Array(readFileSync(pdf));
}
