import { invokeCommand } from "./invoke";

/** How long the user must have rested (no key, pointer or wheel input, no new request) first. */
export const REST_MS = 3000;
const INPUT_EVENTS = ["keydown", "pointerdown", "pointermove", "wheel"] as const;

let timer: ReturnType<typeof setTimeout> | undefined;
let lastActivity = 0;
let holds = 0;

function noteActivity() {
  lastActivity = Date.now();
}

function releaseIfRested() {
  const rested = Date.now() - lastActivity;
  if (rested < REST_MS || holds > 0) {
    timer = setTimeout(releaseIfRested, holds > 0 ? REST_MS : REST_MS - rested);
    return;
  }
  timer = undefined;
  for (const type of INPUT_EVENTS) window.removeEventListener(type, noteActivity, true);
  invokeCommand("plugin:webview|release_memory").catch(() => undefined);
}

/**
 * Asks the shell to release the page's memory once the user has rested after the last call: a
 * full collection of the page's garbage, then the engine's caches and the allocators' free pages.
 * For work that let go of much (a section left, the 3D studio's graphics contexts and buffers):
 * the engine collects on script allocation only and empties its caches near its memory limit
 * only, so an idle page would hold it all. The release holds the page for a tenth of a second or
 * two, hence the rest. Best effort: without the shell's support nothing happens.
 */
export function releaseMemoryWhenRested() {
  noteActivity();
  if (timer !== undefined) return;
  for (const type of INPUT_EVENTS) window.addEventListener(type, noteActivity, { capture: true, passive: true });
  timer = setTimeout(releaseIfRested, REST_MS);
}

/**
 * Keeps a release from running while the page does work that shows without input (playback, a
 * render), where its pause would be seen; a release asked for meanwhile waits for the end of the
 * hold and a rest after it. Returns the end of the hold (a second call does nothing).
 */
export function holdMemoryRelease(): () => void {
  holds++;
  let held = true;
  return () => {
    if (!held) return;
    held = false;
    holds--;
    noteActivity();
  };
}
