import { useEffect, useState, type RefObject } from "react";

/** The corners a toast stack may stand in, the usual one first; "aside" when every corner is in the way. */
export type ToastCorner = "bottom-right" | "top-right" | "bottom-left" | "top-left" | "aside";

const CORNERS: Exclude<ToastCorner, "aside">[] = ["bottom-right", "top-right", "bottom-left", "top-left"];
/** The stack's distance from the window's edges (as in the style sheet). */
const MARGIN = 16;

interface Box {
  left: number;
  top: number;
  right: number;
  bottom: number;
}

const overlaps = (a: Box, b: Box) => a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;

/** Where a stack of `width` × `height` would stand in each corner of a `view`. */
export function cornerBox(corner: Exclude<ToastCorner, "aside">, width: number, height: number, view: { width: number; height: number }): Box {
  const left = corner.endsWith("right") ? view.width - MARGIN - width : MARGIN;
  const top = corner.startsWith("bottom") ? view.height - MARGIN - height : MARGIN;
  return { left, top, right: left + width, bottom: top + height };
}

/**
 * The first corner where the stack leaves `focused` uncovered; "aside" when there is none. A
 * focused area of more than a quarter of the window (a canvas, a whole list) is not dodged: the
 * toast would otherwise never show while it has the focus.
 */
export function clearCorner(width: number, height: number, focused: Box | null, view: { width: number; height: number }): ToastCorner {
  if (!focused || width === 0 || height === 0) return "bottom-right";
  if ((focused.right - focused.left) * (focused.bottom - focused.top) > (view.width * view.height) / 4) return "bottom-right";
  return CORNERS.find((c) => !overlaps(cornerBox(c, width, height, view), focused)) ?? "aside";
}

/**
 * The corner the stack in `ref` stands in, looked at again whenever the focus, the window's size,
 * a scroll or the stack's own size changes. The focus inside the stack itself leaves it where it is.
 */
export function useClearCorner(ref: RefObject<HTMLElement | null>): ToastCorner {
  const [corner, setCorner] = useState<ToastCorner>("bottom-right");
  useEffect(() => {
    const stack = ref.current;
    if (!stack) return;
    let frame = 0;
    const look = () => {
      frame = 0;
      const active = document.activeElement;
      if (active && stack.contains(active)) return;
      const focused = active instanceof HTMLElement && active !== document.body ? active.getBoundingClientRect() : null;
      // The stack's size does not depend on its corner, only on its toasts.
      setCorner(clearCorner(stack.offsetWidth, stack.offsetHeight, focused, { width: window.innerWidth, height: window.innerHeight }));
    };
    const soon = () => {
      if (frame === 0) frame = requestAnimationFrame(look);
    };
    look();
    const resized = typeof ResizeObserver === "undefined" ? null : new ResizeObserver(soon);
    resized?.observe(stack);
    document.addEventListener("focusin", soon);
    document.addEventListener("focusout", soon);
    window.addEventListener("resize", soon);
    window.addEventListener("scroll", soon, true);
    return () => {
      if (frame !== 0) cancelAnimationFrame(frame);
      resized?.disconnect();
      document.removeEventListener("focusin", soon);
      document.removeEventListener("focusout", soon);
      window.removeEventListener("resize", soon);
      window.removeEventListener("scroll", soon, true);
    };
  }, [ref]);
  return corner;
}
