// Worker entry: converts a Word file into Fountain text away from the page. The file is read here, so
// its bytes, the unzipped document and the work on its paragraphs never reach the page's memory.
import { serveWorkerTasks } from "./blobWorker";
import { docxToFountain } from "./docxToFountain";

serveWorkerTasks(async (payload) => {
  const { file, maxLength } = payload as { file: Blob; maxLength?: number };
  return { value: docxToFountain(new Uint8Array(await file.arrayBuffer()), { maxLength }) };
});
