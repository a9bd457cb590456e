import { useLayoutEffect, useState, type RefObject } from "react";
import { keepFocusPlaceOf } from "./focusKeeper";

export { focusableIn } from "./focusable";

/**
 * Remembers the element that has the focus when an overlay first renders (before any field of it
 * takes the focus) and, once the overlay has left the page, gives the focus back to it when the
 * focus is then nowhere (it was inside the overlay, or nowhere already). Returns that element.
 */
export function useReturnFocus(container: RefObject<HTMLElement | null>): HTMLElement | null {
  const [before] = useState(() => (document.activeElement instanceof HTMLElement ? document.activeElement : null));
  useLayoutEffect(() => {
    const node = container.current;
    return () => {
      // Checked once the removal is done: the focus that was inside is then nowhere. Strict mode
      // unmounts and mounts again at once; only a real removal hands the focus back.
      queueMicrotask(() => {
        if (node?.isConnected) return;
        const now = document.activeElement;
        if (now && now !== document.body) return;
        if (before?.isConnected && !(before as HTMLButtonElement).disabled) before.focus({ preventScroll: true });
        // The opener was re-rendered or removed meanwhile: the focus keeper finds its successor.
        else if (before) keepFocusPlaceOf(before);
      });
    };
  }, [container, before]);
  return before;
}
