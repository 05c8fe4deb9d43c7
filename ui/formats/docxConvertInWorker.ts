// Word conversion in a worker of its own that ends when the text is made: the file's bytes, its unzipped
// document and the garbage of reading a million paragraphs are freed with the worker instead of lying in
// the page's memory while the page takes in the text.
import workerScript from "./docxConvert.worker?worker&url";
import { ownWorker, type TaskWorker } from "./blobWorker";
import type { DocxConversion, DocxConversionOptions } from "./docxToFountain";

/** The file's conversion, or null where no worker can start (the caller converts it in the page then). */
export async function convertDocxInWorker(file: Blob, { maxLength }: DocxConversionOptions = {}): Promise<DocxConversion | null> {
  let worker: TaskWorker;
  try {
    worker = await ownWorker(workerScript);
  } catch {
    return null;
  }
  try {
    return await worker.run<DocxConversion>({ file, maxLength });
  } finally {
    worker.stop(new Error("The conversion ended."));
  }
}
