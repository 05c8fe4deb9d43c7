// PDF text extraction that keeps the page responsive: in a worker started from a blob URL, or, where no
// worker can start, in the page with a pause between pages so input and painting go on.
import workerScript from "./pdfExtract.worker?worker&url";
import { runWorkerTask, startBlobWorker } from "./blobWorker";
import { extractPdfPagesHere } from "./pdfExtract";
import type { PdfExtraction } from "./pdfImportTypes";

const nextTask = () => new Promise<void>((resolve) => setTimeout(resolve, 0));

export async function extractPdfPages(bytes: Uint8Array, onPage?: (count: number) => void): Promise<PdfExtraction> {
  let worker: Worker;
  try {
    worker = await startBlobWorker(workerScript);
  } catch {
    return extractPdfPagesHere(bytes, { betweenPages: nextTask, onPage });
  }
  const copy = bytes.slice();
  return runWorkerTask<PdfExtraction>(worker, copy, [copy.buffer], (n) => onPage?.(n as number));
}
