// PDF text extraction that keeps the page responsive: in a worker started from a blob URL, or, where no
// worker can start, in the page with a pause whenever it has been busy for longer than a frame.
import workerScript from "./pdfExtract.worker?worker&url";
import { taskWorker } from "./blobWorker";
import type { PdfExtraction } from "./pdfImportTypes";

const FRAME_MS = 12;

function frameYielder(): () => Promise<void> {
  let since = performance.now();
  return async () => {
    if (performance.now() - since < FRAME_MS) return;
    await new Promise<void>((resolve) => setTimeout(resolve, 0));
    since = performance.now();
  };
}

export async function extractPdfPages(bytes: Uint8Array, onPage?: (count: number) => void): Promise<PdfExtraction> {
  let worker;
  try {
    worker = await taskWorker(workerScript);
  } catch {
    const { extractPdfPagesHere } = await import("./pdfExtract");
    return extractPdfPagesHere(bytes, { betweenPages: frameYielder(), onPage });
  }
  const copy = bytes.slice();
  return worker.run<PdfExtraction>(copy, [copy.buffer], (n) => onPage?.(n as number));
}
