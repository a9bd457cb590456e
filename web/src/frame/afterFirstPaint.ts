/** How long to wait for a frame at most: a window not shown yet may draw none. */
const LONGEST_WAIT_MS = 1000;

/**
 * Settles once the page's first contentful frame is on screen, or after a second when none comes.
 * Work that the first screen does not need waits for it, so it neither holds the first paint back
 * nor delays the hand-over of that frame to the screen: WebKit starts the animation frame after a
 * painted one only when the compositor has shown it, and the work runs in the task after that.
 * Without paint timing, the frame after the next one stands for it.
 */
export function afterFirstPaint(): Promise<void> {
  return new Promise((resolve) => {
    let observer: PerformanceObserver | null = null;
    const finish = () => {
      clearTimeout(timer);
      observer?.disconnect();
      resolve();
    };
    const timer = setTimeout(finish, LONGEST_WAIT_MS);
    const afterNextFrame = () => requestAnimationFrame(() => setTimeout(finish, 0));
    observer = onFirstContentfulPaint(afterNextFrame);
    if (!observer) requestAnimationFrame(afterNextFrame);
  });
}

/** Calls `then` once, when the page has painted its first content; null without paint timing. */
function onFirstContentfulPaint(then: () => void): PerformanceObserver | null {
  if (typeof PerformanceObserver === "undefined" || !PerformanceObserver.supportedEntryTypes?.includes("paint")) {
    return null;
  }
  const observer = new PerformanceObserver((entries) => {
    if (entries.getEntriesByName("first-contentful-paint").length === 0) return;
    observer.disconnect();
    then();
  });
  observer.observe({ type: "paint", buffered: true });
  return observer;
}
