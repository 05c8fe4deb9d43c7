// Files for the format tests, made at test time with Debian's tools (nothing binary is committed):
// Word files by python3-docx and LibreOffice, PDFs by LibreOffice, an image-only PDF by img2pdf.
import { execFile, execFileSync } from "node:child_process";
import { mkdtempSync, readFileSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { basename, dirname, join } from "node:path";
import { fileURLToPath } from "node:url";
import { promisify } from "node:util";

const here = dirname(fileURLToPath(import.meta.url));

export const scratchFolder = (prefix = "qf-formats-") => mkdtempSync(join(tmpdir(), prefix));

export interface DocxParagraphSpec {
  text: string;
  style?: string;
  align?: "center" | "right";
  indent_pt?: number;
  right_indent_pt?: number;
  space_before_pt?: number;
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

/**
 * Converts a file with LibreOffice headless ("docx" or "pdf"), in a profile of its own. The test waits
 * for it without blocking: a start that takes a minute on a loaded machine would otherwise leave the test
 * runner's worker unanswered for as long, and the runner fails the whole run for it.
 */
export async function libreOfficeConvert(name: string, contents: string | Uint8Array, to: "docx" | "pdf"): Promise<Uint8Array> {
  const folder = scratchFolder("qf-lo-");
  const input = join(folder, name);
  writeFileSync(input, contents);
  await promisify(execFile)(
    "soffice",
    [`-env:UserInstallation=file://${folder}/profile`, "--headless", "--convert-to", to, "--outdir", folder, input],
    { timeout: LIBREOFFICE_SPAWN_MS },
  );
  return new Uint8Array(readFileSync(join(folder, basename(name).replace(/\.[^.]+$/, `.${to}`))));
}

export interface OdtParagraphSpec {
  text: string;
  /** Inches from the page margins, and points of space above. */
  left?: number;
  right?: number;
  spaceBefore?: number;
  align?: "center" | "end";
}

const xmlEscape = (text: string) => text.replace(/&/g, "&amp;").replace(/</g, "&lt;").replace(/>/g, "&gt;");

/**
 * A flat OpenDocument text laid out the way writers lay out a script in a word processor: Courier 12 pt,
 * 1.5" left and 1" right margins, each paragraph with its own indents and space above (no blank
 * paragraphs). LibreOffice turns it into .docx or .pdf with `libreOfficeConvert`.
 */
export function screenplayFodt(paragraphs: OdtParagraphSpec[]): string {
  const styles = paragraphs
    .map(
      (p, i) =>
        `<style:style style:name="P${i}" style:family="paragraph"><style:paragraph-properties fo:margin-left="${p.left ?? 0}in" fo:margin-right="${p.right ?? 0}in" fo:margin-top="${p.spaceBefore ?? 0}pt" fo:margin-bottom="0pt"${p.align ? ` fo:text-align="${p.align}"` : ""}/><style:text-properties style:font-name="Liberation Mono" fo:font-size="12pt"/></style:style>`,
    )
    .join("");
  const body = paragraphs.map((p, i) => `<text:p text:style-name="P${i}">${xmlEscape(p.text)}</text:p>`).join("");
  return `<?xml version="1.0" encoding="UTF-8"?>
<office:document xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0" xmlns:style="urn:oasis:names:tc:opendocument:xmlns:style:1.0" xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0" xmlns:fo="urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0" xmlns:svg="urn:oasis:names:tc:opendocument:xmlns:svg-compatible:1.0" office:version="1.3" office:mimetype="application/vnd.oasis.opendocument.text">
<office:font-face-decls><style:font-face style:name="Liberation Mono" svg:font-family="'Liberation Mono'" style:font-pitch="fixed"/></office:font-face-decls>
<office:automatic-styles><style:page-layout style:name="pm1"><style:page-layout-properties fo:page-width="8.5in" fo:page-height="11in" fo:margin-top="1in" fo:margin-bottom="1in" fo:margin-left="1.5in" fo:margin-right="1in"/></style:page-layout>${styles}</office:automatic-styles>
<office:master-styles><style:master-page style:name="Standard" style:page-layout-name="pm1"/></office:master-styles>
<office:body><office:text>${body}</office:text></office:body>
</office:document>
`;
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
