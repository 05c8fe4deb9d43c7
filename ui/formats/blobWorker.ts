// Workers started from blob URLs: the content security policy admits workers from blob: only, so the
// worker script that the build emitted is fetched from the page's own origin and started from a blob.
// A started worker stays for later tasks (its libraries are loaded once); one that fails is replaced.

type WorkerMessage =
  | { type: "ready" }
  | { type: "progress"; id: number; value: unknown }
  | { type: "result"; id: number; value: unknown }
  | { type: "error"; id: number; name: string; message: string; code?: string };

interface WorkerRequest {
  type: "request";
  id: number;
  payload: unknown;
}

const READY_TIMEOUT_MS = 20_000;

export class WorkerTaskError extends Error {
  constructor(
    override readonly name: string,
    message: string,
    readonly code?: string,
  ) {
    super(message);
  }
}

interface PendingTask {
  resolve(value: unknown): void;
  reject(error: Error): void;
  onProgress?: (value: unknown) => void;
}

export class TaskWorker {
  private nextId = 1;
  private readonly pending = new Map<number, PendingTask>();
  broken = false;

  constructor(private readonly worker: Worker) {
    worker.onmessage = (event: MessageEvent<WorkerMessage>) => {
      const message = event.data;
      if (message.type === "ready") return;
      const task = this.pending.get(message.id);
      if (!task) return;
      if (message.type === "progress") return task.onProgress?.(message.value);
      this.pending.delete(message.id);
      if (message.type === "result") task.resolve(message.value);
      else task.reject(new WorkerTaskError(message.name, message.message, message.code));
    };
    worker.onerror = (event) => {
      event.preventDefault();
      this.stop(new Error(event.message || "The worker stopped."));
    };
  }

  run<T>(payload: unknown, transfer: Transferable[] = [], onProgress?: (value: unknown) => void): Promise<T> {
    if (this.broken) return Promise.reject(new Error("The worker stopped."));
    const id = this.nextId++;
    return new Promise<T>((resolve, reject) => {
      this.pending.set(id, { resolve: resolve as (value: unknown) => void, reject, onProgress });
      this.worker.postMessage({ type: "request", id, payload } satisfies WorkerRequest, transfer);
    });
  }

  stop(error: Error) {
    this.broken = true;
    this.worker.terminate();
    for (const task of this.pending.values()) task.reject(error);
    this.pending.clear();
  }
}

async function startWorker(scriptUrl: string): Promise<TaskWorker> {
  if (typeof Worker !== "function" || typeof URL.createObjectURL !== "function" || typeof fetch !== "function") {
    throw new Error("Workers are not available here.");
  }
  const response = await fetch(scriptUrl);
  if (!response.ok) throw new Error(`The worker script answered ${response.status}.`);
  const blobUrl = URL.createObjectURL(new Blob([await response.blob()], { type: "text/javascript" }));
  const worker = new Worker(blobUrl);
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
  } finally {
    URL.revokeObjectURL(blobUrl);
  }
  return new TaskWorker(worker);
}

/**
 * A worker of its own for this script, not kept for later tasks: ended by its caller once its task is
 * done, it takes its memory with it. Rejects when no worker can start here.
 */
export const ownWorker = (scriptUrl: string): Promise<TaskWorker> => startWorker(scriptUrl);

const workers = new Map<string, Promise<TaskWorker>>();

/** The running worker for this script, started on first use; rejects when no worker can start here. */
export function taskWorker(scriptUrl: string): Promise<TaskWorker> {
  const known = workers.get(scriptUrl);
  const usable = known?.then((w) => (w.broken ? Promise.reject(new Error("stopped")) : w));
  if (known && usable) {
    return usable.catch(() => {
      workers.delete(scriptUrl);
      return taskWorker(scriptUrl);
    });
  }
  const started = startWorker(scriptUrl);
  workers.set(scriptUrl, started);
  started.catch(() => workers.delete(scriptUrl));
  return started;
}

/** The worker side: answers "ready", then runs the handler for each request. */
export function serveWorkerTasks(
  handler: (payload: unknown, progress: (value: unknown) => void) => Promise<{ value: unknown; transfer?: Transferable[] }>,
) {
  const scope = self as unknown as { postMessage(message: WorkerMessage, transfer?: Transferable[]): void; onmessage: unknown };
  scope.onmessage = async (event: MessageEvent<WorkerRequest>) => {
    if (event.data?.type !== "request") return;
    const { id, payload } = event.data;
    try {
      const { value, transfer = [] } = await handler(payload, (progress) => scope.postMessage({ type: "progress", id, value: progress }));
      scope.postMessage({ type: "result", id, value }, transfer);
    } catch (error) {
      const e = error instanceof Error ? error : new Error(String(error));
      scope.postMessage({ type: "error", id, name: e.name, message: e.message, code: (e as { code?: string }).code });
    }
  };
  scope.postMessage({ type: "ready" });
}
