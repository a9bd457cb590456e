// Hands documents to the Markdown worker, one at a time: while one is analysed, only the latest
// waiting text is kept. Where no worker can start (or it fails), the text is analysed here instead.
import {
  analyseDocument,
  type DocumentAnalysis,
  type DocumentFindings,
  type DocumentRequest,
} from "./documentAnalysis";

interface Job {
  request: DocumentRequest;
  resolve: (result: DocumentAnalysis | null) => void;
}

let worker: Worker | null | undefined;
let running: (Job & { id: number }) | null = null;
let waiting: Job | null = null;
let nextId = 1;

function startWorker(): Worker | null {
  if (typeof Worker === "undefined") return null;
  try {
    const started = new Worker(
      new URL("./markdownWorker.ts", import.meta.url),
      { type: "module" },
    );
    started.onmessage = (
      event: MessageEvent<{ id: number; result: DocumentFindings }>,
    ) => {
      if (running?.id !== event.data.id) return;
      const done = running;
      running = null;
      done.resolve({ ...event.data.result, request: done.request });
      runNext();
    };
    started.onerror = (event) => {
      event.preventDefault();
      console.warn(
        "The Markdown worker stopped; documents are analysed on the page",
        event.message,
      );
      started.terminate();
      worker = null;
      const lost = running;
      running = null;
      if (lost) lost.resolve(analyseDocument(lost.request));
      runNext();
    };
    return started;
  } catch (error) {
    console.warn(
      "The Markdown worker could not start; documents are analysed on the page",
      error,
    );
    return null;
  }
}

function runNext(): void {
  if (running || !waiting) return;
  const job = waiting;
  waiting = null;
  if (worker === undefined) worker = startWorker();
  if (!worker) {
    job.resolve(analyseDocument(job.request));
    runNext();
    return;
  }
  running = { ...job, id: nextId++ };
  worker.postMessage({ id: running.id, request: job.request });
}

/**
 * The document's analysis: filled text, missing blanks and preview. A request that is
 * overtaken by a newer one before it starts resolves with nothing.
 */
export function analyseLater(
  request: DocumentRequest,
): Promise<DocumentAnalysis | null> {
  return new Promise((resolve) => {
    waiting?.resolve(null);
    waiting = { request, resolve };
    runNext();
  });
}
