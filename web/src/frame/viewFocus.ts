import { useEffect, type RefObject } from "react";

/** How long a view that loads on first use may take before its heading is no longer awaited. */
const HEADING_WAIT_MS = 10_000;

/**
 * After a change of view (`key`), moves the focus to the new view's main heading once it is in
 * the page, so that the focus never falls to the page body when the element that had it goes away.
 * Focus that something else has placed meanwhile (a field of the view, a dialog) is left alone.
 */
export function useViewHeadingFocus(content: RefObject<HTMLElement | null>, key: string): void {
  useEffect(() => {
    const root = content.current;
    if (!root) return;
    const before = document.activeElement;
    const place = (): boolean => {
      const active = document.activeElement;
      const untouched = !active || active === document.body || active === before || !active.isConnected;
      if (!untouched || active?.closest("[role=dialog]")) return true;
      const heading = root.querySelector<HTMLElement>("h1");
      if (!heading) return false;
      heading.focus({ preventScroll: true });
      return true;
    };
    if (place()) return;
    const observer = new MutationObserver(() => {
      if (place()) observer.disconnect();
    });
    observer.observe(root, { childList: true, subtree: true });
    const timer = window.setTimeout(() => observer.disconnect(), HEADING_WAIT_MS);
    return () => {
      observer.disconnect();
      window.clearTimeout(timer);
    };
  }, [content, key]);
}
