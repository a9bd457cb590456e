/** How long to wait for a frame at most: a window not shown yet may draw none. */
const LONGEST_WAIT_MS = 1000;

/**
 * Settles once the page has drawn its first frame after this call (the task after the next
 * animation frame), or after a second when no frame comes. Work that the first screen does not
 * need waits for it, so it does not hold the first paint back.
 */
export function afterFirstPaint(): Promise<void> {
  return new Promise((resolve) => {
    const timer = setTimeout(resolve, LONGEST_WAIT_MS);
    requestAnimationFrame(() =>
      setTimeout(() => {
        clearTimeout(timer);
        resolve();
      }, 0),
    );
  });
}
