// Workers started from blob URLs: the content security policy admits workers from blob: only, so the
// worker script that the build emitted is fetched from the page's own origin and started from a blob.

export interface WorkerRequest {
  type: "request";
  payload: unknown;
}

export type WorkerMessage =
  | { type: "ready" }
  | { type: "progress"; value: unknown }
  | { type: "result"; value: unknown }
  | { type: "error"; name: string; message: string; code?: string };

const READY_TIMEOUT_MS = 20_000;
const blobUrls = new Map<string, Promise<string>>();

function blobUrlOf(scriptUrl: string): Promise<string> {
  let url = blobUrls.get(scriptUrl);
  if (!url) {
    url = fetch(scriptUrl)
      .then((response) => {
        if (!response.ok) throw new Error(`The worker script answered ${response.status}.`);
        return response.blob();
      })
      .then((blob) => URL.createObjectURL(new Blob([blob], { type: "text/javascript" })));
    blobUrls.set(scriptUrl, url);
    url.catch(() => blobUrls.delete(scriptUrl));
  }
  return url;
}

/** Starts the worker and waits until its script has run; fails when workers cannot start here. */
export async function startBlobWorker(scriptUrl: string): Promise<Worker> {
  if (typeof Worker !== "function" || typeof URL.createObjectURL !== "function" || typeof fetch !== "function") {
    throw new Error("Workers are not available here.");
  }
  const worker = new Worker(await blobUrlOf(scriptUrl));
  try {
    await new Promise<void>((resolve, reject) => {
      const timer = setTimeout(() => reject(new Error("The worker did not start.")), READY_TIMEOUT_MS);
      worker.onmessage = (event: MessageEvent<WorkerMessage>) => {
        if (event.data?.type !== "ready") return;
        clearTimeout(timer);
        resolve();
      };
      worker.onerror = (event) => {
        clearTimeout(timer);
        event.preventDefault();
        reject(new Error(event.message || "The worker could not start."));
      };
    });
  } catch (error) {
    worker.terminate();
    throw error;
  }
  return worker;
}

export class WorkerTaskError extends Error {
  constructor(
    override readonly name: string,
    message: string,
    readonly code?: string,
  ) {
    super(message);
  }
}

/** Sends one request and settles with the worker's answer; the worker is ended either way. */
export function runWorkerTask<T>(
  worker: Worker,
  payload: unknown,
  transfer: Transferable[] = [],
  onProgress?: (value: unknown) => void,
): Promise<T> {
  return new Promise<T>((resolve, reject) => {
    worker.onmessage = (event: MessageEvent<WorkerMessage>) => {
      const message = event.data;
      if (message.type === "progress") onProgress?.(message.value);
      else if (message.type === "result") resolve(message.value as T);
      else if (message.type === "error") reject(new WorkerTaskError(message.name, message.message, message.code));
    };
    worker.onerror = (event) => {
      event.preventDefault();
      reject(new Error(event.message || "The worker stopped."));
    };
    worker.postMessage({ type: "request", payload } satisfies WorkerRequest, transfer);
  }).finally(() => worker.terminate());
}

/** The worker side: answers "ready", then runs the handler for each request. */
export function serveWorkerTasks(handler: (payload: unknown, progress: (value: unknown) => void) => Promise<{ value: unknown; transfer?: Transferable[] }>) {
  const scope = self as unknown as { postMessage(message: WorkerMessage, transfer?: Transferable[]): void; onmessage: unknown };
  scope.onmessage = async (event: MessageEvent<WorkerRequest>) => {
    if (event.data?.type !== "request") return;
    try {
      const { value, transfer = [] } = await handler(event.data.payload, (progress) => scope.postMessage({ type: "progress", value: progress }));
      scope.postMessage({ type: "result", value }, transfer);
    } catch (error) {
      const e = error instanceof Error ? error : new Error(String(error));
      scope.postMessage({ type: "error", name: e.name, message: e.message, code: (e as { code?: string }).code });
    }
  };
  scope.postMessage({ type: "ready" });
}
