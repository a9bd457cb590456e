// The live viewport of the designer's canvas. Moves notify at most once per animation frame and
// settle 140 ms after the last one; the settled value goes to the workspace (which places the
// overlays), while the canvas follows every notification.
import { clampZoom, type Viewport } from "./layout";

export const SETTLE_MS = 140;

export type ViewportListener = (viewport: Viewport, moving: boolean) => void;

export interface FrameScheduler {
  requestFrame: (f: () => void) => number;
  cancelFrame: (id: number) => void;
  setTimer: (f: () => void, ms: number) => number;
  clearTimer: (id: number) => void;
}

const browserScheduler: FrameScheduler = {
  requestFrame: (f) => requestAnimationFrame(f),
  cancelFrame: (id) => cancelAnimationFrame(id),
  setTimer: (f, ms) => window.setTimeout(f, ms),
  clearTimer: (id) => window.clearTimeout(id),
};

export class ViewportStore {
  private current: Viewport;
  private isMoving = false;
  private frame: number | null = null;
  private timer: number | null = null;
  private readonly listeners = new Set<ViewportListener>();

  constructor(
    start: Viewport,
    private readonly onSettle: (viewport: Viewport) => void,
    private readonly scheduler: FrameScheduler = browserScheduler,
  ) {
    this.current = start;
  }

  get value(): Viewport {
    return this.current;
  }

  get moving(): boolean {
    return this.isMoving;
  }

  subscribe(listener: ViewportListener): () => void {
    this.listeners.add(listener);
    return () => this.listeners.delete(listener);
  }

  /** A step of a continuous gesture (wheel, pinch, pan). */
  move(f: (v: Viewport) => Viewport): void {
    this.current = f(this.current);
    this.isMoving = true;
    if (this.frame === null) {
      this.frame = this.scheduler.requestFrame(() => {
        this.frame = null;
        this.notify();
      });
    }
    if (this.timer !== null) this.scheduler.clearTimer(this.timer);
    this.timer = this.scheduler.setTimer(() => this.settle(), SETTLE_MS);
  }

  /** A new value at once (fit, zoom buttons). */
  jump(viewport: Viewport): void {
    this.current = viewport;
    this.settle();
  }

  settle(): void {
    if (this.frame !== null) this.scheduler.cancelFrame(this.frame);
    if (this.timer !== null) this.scheduler.clearTimer(this.timer);
    this.frame = null;
    this.timer = null;
    this.isMoving = false;
    this.notify();
    this.onSettle(this.current);
  }

  dispose(): void {
    if (this.frame !== null) this.scheduler.cancelFrame(this.frame);
    if (this.timer !== null) this.scheduler.clearTimer(this.timer);
    this.listeners.clear();
  }

  private notify(): void {
    for (const listener of this.listeners) listener(this.current, this.isMoving);
  }
}

/** Zoom by a factor about a point of the canvas area, within the zoom limits. */
export function zoomAbout(v: Viewport, factor: number, px: number, py: number): Viewport {
  const zoom = clampZoom(v.zoom * factor);
  return { zoom, x: px - ((px - v.x) * zoom) / v.zoom, y: py - ((py - v.y) * zoom) / v.zoom };
}

/** The wheel's zoom factor: a trackpad pinch (Ctrl without Meta) is four times as quick. */
export function wheelZoomFactor(deltaY: number, ctrl: boolean, meta: boolean): number {
  return Math.exp(-deltaY * (ctrl && !meta ? 0.01 : 0.0025));
}

/**
 * Whether a moving viewport is shown by a CSS transform of the last render: only when a full
 * render is slow (over 12 ms) and the last one ended less than three of its durations ago.
 */
export function movesByCss(moving: boolean, lastRender: { duration: number; endedAt: number } | null, now: number): boolean {
  return moving && lastRender !== null && lastRender.duration > 12 && now - lastRender.endedAt < 3 * lastRender.duration;
}

/** The CSS transform that shows `next` from a canvas rendered at `rendered` (origin top left). */
export function relativeTransform(rendered: Viewport, next: Viewport): string {
  const k = next.zoom / rendered.zoom;
  return `translate(${next.x - rendered.x * k}px, ${next.y - rendered.y * k}px) scale(${k})`;
}
