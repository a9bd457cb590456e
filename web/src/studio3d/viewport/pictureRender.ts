// Pictures of the viewport at an exact size: the render and its screen overlay, drawn through the
// viewport's own renderer while its on-screen size and orbiting are held.
import type { WebGLRenderer } from "three";
import { NOT_READY, renderOverlay, renderPng, type RenderHooks } from "../renderOutput";

export interface PictureHost {
  readonly renderer: WebGLRenderer;
  readonly hooks: RenderHooks;
  /** Mounted, not disposed and given a document. */
  canDraw(): boolean;
  /** Holds the on-screen drawing while a picture is drawn; resolves to the release. */
  hold(): Promise<() => void>;
  setOverlay(on: boolean): void;
  /** Resolves when every visible model is prepared in the current mode. */
  settled(): Promise<void>;
}

async function held<T>(host: PictureHost, work: () => Promise<T>): Promise<T> {
  if (!host.canDraw()) throw new Error(NOT_READY);
  const release = await host.hold();
  try {
    return await work();
  } finally {
    release();
  }
}

/** Renders the picture at an exact size. */
export function renderPicture(host: PictureHost, width: number, height: number, transparent = false): Promise<Blob> {
  return held(host, () => renderPng(host.renderer, host.hooks, width, height, transparent));
}

/** Renders only the visible part of each device screen on transparency. */
export function renderScreenOverlayPicture(host: PictureHost, width: number, height: number): Promise<Blob> {
  return held(host, () =>
    renderOverlay((on) => host.setOverlay(on), host.hooks, async () => {
      await host.settled();
      return renderPng(host.renderer, host.hooks, width, height, true);
    }),
  );
}

/**
 * Takes the canvas off the screen while a picture resizes its drawing buffer, with a still of its
 * last frame in its place: the page's compositor draws the canvas's buffer on a thread of its own,
 * and a graphics driver without a GPU has been seen to crash the page when that buffer is
 * reallocated under it. Resolves once the compositor has had a frame without the canvas.
 */
export async function offScreen(canvas: HTMLCanvasElement, nextFrame: () => Promise<void>): Promise<() => void> {
  const still = document.createElement("canvas");
  still.width = canvas.width;
  still.height = canvas.height;
  still.style.cssText = canvas.style.cssText;
  still.getContext("2d")?.drawImage(canvas, 0, 0);
  canvas.after(still);
  const display = canvas.style.display;
  canvas.style.display = "none";
  await nextFrame();
  await nextFrame();
  return () => {
    canvas.style.display = display;
    still.remove();
    // Its pixels go now, not when the element is collected.
    still.width = 0;
    still.height = 0;
  };
}
