import { useLayoutEffect, type RefObject } from "react";
import { inertOthers } from "aria-hidden";

// While a modal dialog is open, the page behind it leaves the accessibility tree and takes no
// focus or clicks (`inert`), so a screen reader's reading mode stays in the dialog and the page's
// controls no longer double the dialog's names. What must stay heard stays live: the window's
// announcer, the toast stacks and live regions. A dialog opened from a dialog makes the first one
// inert too; each one's marks are taken back when it closes, in any order.

/** What stays out of the inert page: it reports what happens while the dialog is open. */
const KEPT_HEARD = "[data-announcer], .tv-toast-stack, [aria-live]";

/** Makes everything on the page inert but `modal` (and what must stay heard); answers the undo. */
export function inertBehind(modal: HTMLElement): () => void {
  const kept = Array.from(document.querySelectorAll(KEPT_HEARD)).filter((el) => !modal.contains(el) && !el.contains(modal));
  return inertOthers([modal, ...kept], document.body, "data-inert-behind");
}

/** Keeps the page behind the element of `ref` inert while the calling modal is mounted. */
export function useInertBehind(ref: RefObject<HTMLElement | null>): void {
  useLayoutEffect(() => {
    const modal = ref.current;
    return modal ? inertBehind(modal) : undefined;
  }, [ref]);
}

/**
 * For a full-window modal of its own (an image viewer): while it is mounted the focus is inside the
 * element of `ref` and the page behind is inert; on closing, the page comes back and the focus
 * returns to what had it before.
 */
export function useModalLayer(ref: RefObject<HTMLElement | null>): void {
  useLayoutEffect(() => {
    const before = document.activeElement instanceof HTMLElement ? document.activeElement : null;
    const modal = ref.current;
    if (!modal) return;
    modal.focus();
    const release = inertBehind(modal);
    return () => {
      release();
      before?.focus();
    };
  }, [ref]);
}
