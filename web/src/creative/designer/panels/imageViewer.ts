// Zoom steps of the image viewer: from fit, the next step is taken relative to 100 %.
export const ZOOM_STEPS = [0.25, 0.5, 0.75, 1, 1.5, 2, 3, 4];

/** Zoom in: the first step above the current zoom (fit counts as 100 %); stays at the end. */
export function zoomIn(zoom: number | "fit"): number {
  const now = zoom === "fit" ? 1 : zoom;
  return ZOOM_STEPS.find((s) => s > now + 1e-9) ?? ZOOM_STEPS.at(-1)!;
}

/** Zoom out: the last step below the current zoom (fit counts as 100 %); stays at the start. */
export function zoomOut(zoom: number | "fit"): number {
  const now = zoom === "fit" ? 1 : zoom;
  return [...ZOOM_STEPS].reverse().find((s) => s < now - 1e-9) ?? ZOOM_STEPS[0]!;
}

/** The shown position after items changed: clamped, or null when none are left. */
export const clampIndex = (index: number, count: number): number | null => (count === 0 ? null : Math.min(Math.max(0, index), count - 1));
