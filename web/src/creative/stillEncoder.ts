// Encodes a drawn canvas as a PNG or JPEG file. The pixels are handed to a few workers, which
// finish drawing and encode them in parallel while the page draws the next still; where no worker
// can start or one fails, the canvas encodes itself. They start with an export's first file and
// end once idle a while, holding no memory between exports.

/** Workers at once: one a file being encoded, leaving a processor to the page. */
export const ENCODERS = Math.max(1, Math.min(4, (globalThis.navigator?.hardwareConcurrency ?? 2) - 1));
const IDLE_MS = 30_000;

interface Encoder {
  worker: Worker;
  /** The jobs it has been given and not answered, by id. */
  jobs: Map<number, (blob: Blob | null) => void>;
}

let encoders: Encoder[] = [];
let unavailable = false;
let idleTimer: ReturnType<typeof setTimeout> | undefined;
let nextId = 1;

function canvasBlob(canvas: HTMLCanvasElement, type: string, quality: number): Promise<Blob | null> {
  return new Promise((resolve) => canvas.toBlob(resolve, type, quality));
}

const busy = () => encoders.some((e) => e.jobs.size > 0);

function end(encoder: Encoder) {
  encoder.worker.terminate();
  for (const answer of encoder.jobs.values()) answer(null);
  encoder.jobs.clear();
  encoders = encoders.filter((e) => e !== encoder);
}

function stopWhenIdle() {
  clearTimeout(idleTimer);
  idleTimer = setTimeout(() => {
    if (!busy()) for (const encoder of [...encoders]) end(encoder);
  }, IDLE_MS);
}

function startEncoder(): Encoder | null {
  let worker: Worker;
  try {
    worker = new Worker(new URL("./stillEncoderWorker.ts", import.meta.url), { type: "module" });
  } catch {
    unavailable = true;
    return null;
  }
  const encoder: Encoder = { worker, jobs: new Map() };
  worker.onmessage = (event: MessageEvent<{ id: number; blob?: Blob }>) => {
    const answer = encoder.jobs.get(event.data.id);
    encoder.jobs.delete(event.data.id);
    answer?.(event.data.blob ?? null);
    if (!busy()) stopWhenIdle();
  };
  worker.onerror = (event) => {
    event.preventDefault();
    unavailable = true;
    end(encoder);
  };
  return encoder;
}

/** The least busy encoder, the pool started first when needed; null where workers cannot run. */
function encoder(): Encoder | null {
  if (unavailable) return null;
  if (typeof Worker === "undefined" || typeof OffscreenCanvas === "undefined") {
    unavailable = true;
    return null;
  }
  while (encoders.length < ENCODERS) {
    const started = startEncoder();
    if (!started) break;
    encoders.push(started);
  }
  return encoders.reduce<Encoder | null>((best, e) => (!best || e.jobs.size < best.jobs.size ? e : best), null);
}

async function inWorker(canvas: HTMLCanvasElement, type: string, quality: number): Promise<Blob | null> {
  const chosen = encoder();
  if (!chosen) return null;
  // The pixels themselves travel, not a bitmap of the canvas: WebKit hands a worker a blank
  // bitmap of a drawn canvas.
  const context = canvas.getContext("2d");
  if (!context) return null;
  const pixels = context.getImageData(0, 0, canvas.width, canvas.height).data.buffer;
  clearTimeout(idleTimer);
  const id = nextId++;
  const done = new Promise<Blob | null>((resolve) => chosen.jobs.set(id, resolve));
  chosen.worker.postMessage({ id, pixels, width: canvas.width, height: canvas.height, type, quality }, [pixels]);
  return done;
}

/** Starts the workers ahead of the first file, so that they are ready when it is drawn. */
export function prepareStillEncoder() {
  if (encoder() && !busy()) stopWhenIdle();
}

/** The canvas's pixels as a file of `format`; null when it cannot be encoded. */
export async function encodeStill(canvas: HTMLCanvasElement, format: "png" | "jpeg", quality: number): Promise<Blob | null> {
  const type = `image/${format}`;
  try {
    const blob = await inWorker(canvas, type, quality);
    if (blob) return blob;
  } catch {
    // The page encodes it instead.
  }
  return canvasBlob(canvas, type, quality);
}

