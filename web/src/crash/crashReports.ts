import { AppIdentity, appKey } from "../store/identity";

// What the rest of the page needs of crash reporting, without the reporting library: the library
// (./crashReporting) loads after the first paint, and what fails before it runs waits for it here.

/** Window event through which boundaries that live apart from the crash section report what they caught. */
export const BOUNDARY_ERROR_EVENT = appKey("boundary-error");

/** Where "Contact support" writes to; a build setting (VITE_TALVOY_SUPPORT_EMAIL). */
export const SUPPORT_EMAIL: string = import.meta.env.VITE_TALVOY_SUPPORT_EMAIL || `support@${AppIdentity.domain}`;

type Sink = (error: unknown, boundary?: string) => void;

/** At most this many failures wait for the reporter; a page failing faster than that repeats itself. */
const MAX_WAITING = 20;

let sink: Sink | null = null;
let waiting: { error: unknown; boundary?: string }[] | null = null;
let stopHolding: (() => void) | null = null;

/** Reports an error, tagged with the boundary that caught it; it waits while the reporter loads. */
export function reportCrash(error: unknown, boundary?: string): void {
  if (sink) sink(error, boundary);
  else if (waiting && waiting.length < MAX_WAITING) waiting.push({ error, boundary });
}

/** The started reporter hands itself over here (null when it stops); what waited goes to it. */
export function connectCrashReporter(next: Sink | null): void {
  sink = next;
  if (next) for (const { error, boundary } of waiting?.splice(0) ?? []) next(error, boundary);
}

/**
 * Keeps what fails from now on (reported crashes, the boundaries' window events, uncaught errors
 * and rejections) until `release`; the reporter, once started, reports it and listens itself.
 */
function holdCrashes(): () => void {
  waiting = [];
  const onError = (event: ErrorEvent) => reportCrash(event.error ?? event.message);
  const onRejection = (event: PromiseRejectionEvent) => reportCrash(event.reason);
  const onBoundary = (event: Event) => {
    const detail = (event as CustomEvent<{ error?: unknown; boundary?: string }>).detail;
    reportCrash(detail?.error, detail?.boundary);
  };
  window.addEventListener("error", onError);
  window.addEventListener("unhandledrejection", onRejection);
  window.addEventListener(BOUNDARY_ERROR_EVENT, onBoundary);
  return () => {
    window.removeEventListener("error", onError);
    window.removeEventListener("unhandledrejection", onRejection);
    window.removeEventListener(BOUNDARY_ERROR_EVENT, onBoundary);
    waiting = null;
  };
}

/**
 * Starts crash reporting once `when` settles, keeping what fails meanwhile. `load` gives the
 * reporter (the reporting library's module); when it cannot start (no address, a driven page)
 * or fails to load, what waited is dropped.
 */
export async function startCrashReportingAfter(
  when: Promise<unknown>,
  load: () => Promise<{ startCrashReporting(): unknown }> = () => import("./crashReporting"),
): Promise<void> {
  if (stopHolding) return;
  stopHolding = holdCrashes();
  try {
    await when;
    (await load()).startCrashReporting();
  } catch {
    // Without the reporter the page goes on as it would with an empty address.
  } finally {
    stopHolding();
    stopHolding = null;
  }
}
