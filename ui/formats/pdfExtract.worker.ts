// Worker entry: reads a PDF's text runs away from the page's thread.
import { serveWorkerTasks } from "./blobWorker";
import { extractPdfPagesHere } from "./pdfExtract";

serveWorkerTasks(async (payload, progress) => {
  const result = await extractPdfPagesHere(payload as Uint8Array, { onPage: progress });
  return { value: result };
});
