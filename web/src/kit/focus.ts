import { useLayoutEffect, useState, type RefObject } from "react";
import { keepFocusPlaceOf, lostFocusOwner } from "./focusKeeper";

export { focusableIn } from "./focusable";

/** Each open overlay's container with what had the focus before it. */
const openers = new WeakMap<HTMLElement, HTMLElement>();

/**
 * What the focus should return to: `before`, or, when `before` was inside an overlay that has gone
 * meanwhile (one dialog leading to the next), what had the focus before that overlay.
 */
function returnTarget(before: HTMLElement): HTMLElement {
  let target = before;
  for (let hops = 0; !target.isConnected && hops < 8; hops++) {
    let outer: HTMLElement | undefined;
    for (let node = target.parentElement; node && !outer; node = node.parentElement) outer = openers.get(node);
    if (!outer) break;
    target = outer;
  }
  return target;
}

/**
 * Remembers the element that has the focus when an overlay first renders (before any field of it
 * takes the focus) and, once the overlay has left the page, gives the focus back to it when the
 * focus is then nowhere (it was inside the overlay, or nowhere already). Returns that element.
 */
export function useReturnFocus(container: RefObject<HTMLElement | null>): HTMLElement | null {
  const [before] = useState(() => {
    const active = document.activeElement;
    // The opener may have disabled itself while it prepared the overlay: it is still the opener.
    if (!(active instanceof HTMLElement) || active === document.body) return lostFocusOwner();
    return active;
  });
  useLayoutEffect(() => {
    const node = container.current;
    if (node && before) openers.set(node, before);
    return () => {
      // Checked once the removal is done: the focus that was inside is then nowhere. Strict mode
      // unmounts and mounts again at once; only a real removal hands the focus back.
      queueMicrotask(() => {
        if (node?.isConnected) return;
        const now = document.activeElement;
        if (now && now !== document.body) return;
        if (!before) return;
        const target = returnTarget(before);
        if (target.isConnected && !(target as HTMLButtonElement).disabled) target.focus({ preventScroll: true });
        // The opener was re-rendered, removed or is busy: the focus keeper finds its successor.
        else keepFocusPlaceOf(target);
      });
    };
  }, [container, before]);
  return before;
}
