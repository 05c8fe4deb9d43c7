// Development page for the import and export benchmark: times the product's own import and export code
// in the browser engine, and the longest pause of the page's thread while a 120-page PDF is read or made.
import "core-js/actual/iterator";
import { getDocumentProxy } from "unpdf";
import { buildScreenplayPdf } from "../layout/buildScreenplayPdf";
import { loadScreenplayFonts } from "../layout/screenplayFonts";
import { generateScript } from "../layout/testing/generateScript";
import { finalDraftToFountain } from "../formats/finalDraftReader";
import { fountainToFinalDraft } from "../formats/finalDraftWriter";
import { importScriptFile } from "../formats/importScriptFile";
import { PDFJS_OPTIONS } from "../formats/pdfExtract";
import { makeScreenplayPdf } from "../formats/pdfExportInWorker";

async function median(rounds: number, work: () => Promise<unknown> | unknown): Promise<number> {
  await work();
  const samples: number[] = [];
  for (let r = 0; r < rounds; r++) {
    const start = performance.now();
    await work();
    samples.push(performance.now() - start);
  }
  samples.sort((a, b) => a - b);
  return samples[Math.floor(samples.length / 2)];
}

/** The longest time the page's thread could not run a 4 ms timer while the work ran. */
async function longestPause(work: () => Promise<unknown>): Promise<number> {
  let longest = 0;
  let last = performance.now();
  const timer = setInterval(() => {
    const now = performance.now();
    longest = Math.max(longest, now - last);
    last = now;
  }, 4);
  await work();
  clearInterval(timer);
  return Math.max(longest, performance.now() - last);
}

const script = generateScript(120);

const bench = {
  async pdf(rounds: number) {
    const fonts = await loadScreenplayFonts();
    const pdf = await buildScreenplayPdf(script.text, "Bench", fonts);
    const file = new File([pdf.bytes as BlobPart], "Bench.pdf");
    const alone = await median(rounds, async () => {
      const doc = await getDocumentProxy(pdf.bytes.slice(), PDFJS_OPTIONS);
      for (let n = 1; n <= doc.numPages; n++) {
        const page = await doc.getPage(n);
        page.getViewport({ scale: 1 });
        await page.getTextContent();
      }
      await doc.loadingTask.destroy();
    });
    const firstStart = performance.now();
    await importScriptFile(file);
    const first = performance.now() - firstStart;
    const imported = await median(rounds, () => importScriptFile(file));
    const importPause = await longestPause(() => importScriptFile(file));
    const request = { text: script.text, title: "Bench", fontFolder: new URL("/fonts/courier-prime", location.href).href, highlightParts: [] };
    const made = await median(rounds, () => makeScreenplayPdf(request));
    const exportPause = await longestPause(() => makeScreenplayPdf(request));
    const inPage = await longestPause(() => buildScreenplayPdf(script.text, "Bench", fonts));
    return { pages: pdf.pageCount, kib: pdf.bytes.length / 1024, alone, first, imported, importPause, made, exportPause, inPage };
  },
  async word(bytes: number[], rounds: number) {
    const file = new File([new Uint8Array(bytes)], "Bench.docx");
    return { ms: await median(rounds, () => importScriptFile(file)) };
  },
  async fdx(rounds: number) {
    const { xml } = fountainToFinalDraft(script.text);
    return {
      kib: xml.length / 1024,
      exportMs: await median(rounds, () => fountainToFinalDraft(script.text)),
      importMs: await median(rounds, () => finalDraftToFountain(xml)),
    };
  },
};

(window as unknown as { __qfFormatsBench: typeof bench }).__qfFormatsBench = bench;
