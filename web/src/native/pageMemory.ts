import { invokeCommand } from "./invoke";

/** How long after the last request the collection runs: the page has removed what it let go by then. */
export const COLLECT_DELAY_MS = 1000;

let timer: ReturnType<typeof setTimeout> | undefined;

/**
 * Asks the shell for a full collection of the page's garbage a moment after the last call.
 * For work that let go of large native objects behind small script objects (graphics contexts
 * and their buffers): the engine collects on script allocation only, so an idle page would hold
 * them. Best effort: without the shell's support nothing happens.
 */
export function collectGarbageSoon() {
  clearTimeout(timer);
  timer = setTimeout(() => {
    timer = undefined;
    invokeCommand("plugin:webview|collect_garbage").catch(() => undefined);
  }, COLLECT_DELAY_MS);
}
