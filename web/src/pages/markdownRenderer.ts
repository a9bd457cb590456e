// Hands documents to the Markdown worker, one at a time: while one renders, only the latest
// waiting text is kept. Where no worker can start (or it fails), the text renders here instead.
import { markdownHtml, type MarkdownHtml } from "./markdownHtml";

interface Job {
  markdown: string;
  resolve: (result: MarkdownHtml | null) => void;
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
      event: MessageEvent<{ id: number; result: MarkdownHtml }>,
    ) => {
      if (running?.id !== event.data.id) return;
      const done = running;
      running = null;
      done.resolve(event.data.result);
      runNext();
    };
    started.onerror = (event) => {
      event.preventDefault();
      console.warn(
        "The Markdown worker stopped; documents are rendered on the page",
        event.message,
      );
      started.terminate();
      worker = null;
      const lost = running;
      running = null;
      if (lost) lost.resolve(markdownHtml(lost.markdown));
      runNext();
    };
    return started;
  } catch (error) {
    console.warn(
      "The Markdown worker could not start; documents are rendered on the page",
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
    job.resolve(markdownHtml(job.markdown));
    runNext();
    return;
  }
  running = { ...job, id: nextId++ };
  worker.postMessage({ id: running.id, markdown: job.markdown });
}

/**
 * The document's HTML pieces (or plain text with a notice). A request that is overtaken by a
 * newer one before it starts resolves with nothing.
 */
export function renderMarkdownLater(
  markdown: string,
): Promise<MarkdownHtml | null> {
  return new Promise((resolve) => {
    waiting?.resolve(null);
    waiting = { markdown, resolve };
    runNext();
  });
}
