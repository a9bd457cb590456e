// Pure placement rules of the kit's overlays, kept apart so they can be checked without a layout.

export interface Rect {
  left: number;
  top: number;
  width: number;
  height: number;
}

export interface Viewport {
  width: number;
  height: number;
}

export type Side = "top" | "bottom" | "left" | "right";

const EDGE = 8;
const clamp = (v: number, lo: number, hi: number) => Math.max(lo, Math.min(hi, v));
const OPPOSITE: Record<Side, Side> = { top: "bottom", bottom: "top", left: "right", right: "left" };

/** A tooltip 8 px from its anchor, flipped when it would come within 8 px of the window edge. */
export function placeTooltip(
  anchor: Rect,
  tip: { width: number; height: number },
  side: Side,
  view: Viewport,
): { left: number; top: number; side: Side } {
  const at = (s: Side) => {
    switch (s) {
      case "top":
        return { left: anchor.left + anchor.width / 2 - tip.width / 2, top: anchor.top - EDGE - tip.height };
      case "bottom":
        return { left: anchor.left + anchor.width / 2 - tip.width / 2, top: anchor.top + anchor.height + EDGE };
      case "left":
        return { left: anchor.left - EDGE - tip.width, top: anchor.top + anchor.height / 2 - tip.height / 2 };
      case "right":
        return { left: anchor.left + anchor.width + EDGE, top: anchor.top + anchor.height / 2 - tip.height / 2 };
    }
  };
  const tooClose = (s: Side, p: { left: number; top: number }) =>
    (s === "top" && p.top < EDGE) ||
    (s === "bottom" && p.top + tip.height > view.height - EDGE) ||
    (s === "left" && p.left < EDGE) ||
    (s === "right" && p.left + tip.width > view.width - EDGE);
  let chosen = side;
  let pos = at(side);
  if (tooClose(side, pos)) {
    chosen = OPPOSITE[side];
    pos = at(chosen);
  }
  return {
    side: chosen,
    left: clamp(pos.left, EDGE, Math.max(EDGE, view.width - EDGE - tip.width)),
    top: clamp(pos.top, EDGE, Math.max(EDGE, view.height - EDGE - tip.height)),
  };
}

export const MENU_MAX_WIDTH = 280;

/** Where a context menu opened at (x, y) starts so that it stays inside the window. */
export function contextMenuPosition(
  x: number,
  y: number,
  actions: { separated?: boolean }[],
  view: Viewport,
): { left: number; top: number } {
  const estimatedHeight = actions.length * 34 + actions.filter((a) => a.separated).length * 9;
  return {
    left: Math.max(0, Math.min(x, view.width - MENU_MAX_WIDTH - 14)),
    top: Math.max(0, Math.min(y, view.height - estimatedHeight - 16)),
  };
}

/** The drop-down list of a select: side, position, width and maximum height. */
export function selectListPlacement(
  button: Rect,
  entries: number,
  view: Viewport,
): { left: number; top?: number; bottom?: number; width: number; maxHeight: number; upwards: boolean } {
  const width = Math.min(Math.max(button.width, 160), Math.max(360, button.width));
  const left = Math.max(0, Math.min(button.left, view.width - width - EDGE));
  const below = view.height - (button.top + button.height) - EDGE;
  const above = button.top - EDGE;
  const wanted = Math.min(320, entries * 30 + 8);
  const upwards = below < wanted && above > below;
  const room = upwards ? above : below;
  const maxHeight = clamp(room, 120, 320);
  return upwards
    ? { left, bottom: view.height - button.top + 4, width, maxHeight, upwards }
    : { left, top: button.top + button.height + 4, width, maxHeight, upwards };
}

/** The colour picker's popover: 208 px wide, taken as 264 px high. */
export function colorPopoverPosition(swatch: Rect, view: Viewport): { left: number; top: number } {
  const width = 208;
  const height = 264;
  const left = clamp(swatch.left, EDGE, view.width - width - EDGE);
  const belowTop = swatch.top + swatch.height + 6;
  const top = belowTop + height <= view.height ? belowTop : Math.max(EDGE, swatch.top - 6 - height);
  return { left, top };
}

export function viewport(): Viewport {
  return { width: window.innerWidth, height: window.innerHeight };
}

export function rectOf(el: Element): Rect {
  const r = el.getBoundingClientRect();
  return { left: r.left, top: r.top, width: r.width, height: r.height };
}
