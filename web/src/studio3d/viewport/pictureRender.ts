// Pictures of the viewport at an exact size: the render and its screen overlay, drawn through the
// viewport's own renderer while its on-screen size and orbiting are held.
import type { WebGLRenderer } from "three";
import { NOT_READY, renderOverlay, renderPng, type RenderHooks } from "../renderOutput";

export interface PictureHost {
  readonly renderer: WebGLRenderer;
  /** Mounted, not disposed and given a document. */
  canDraw(): boolean;
  readonly hooks: RenderHooks;
  /** Holds the on-screen size and orbiting while a picture is drawn; answers the release. */
  hold(): () => void;
  setOverlay(on: boolean): void;
  /** Resolves when every visible model is prepared in the current mode. */
  settled(): Promise<void>;
}

/** Renders the picture at an exact size. */
export async function renderPicture(host: PictureHost, width: number, height: number, transparent = false): Promise<Blob> {
  if (!host.canDraw()) throw new Error(NOT_READY);
  const release = host.hold();
  try {
    return await renderPng(host.renderer, host.hooks, width, height, transparent);
  } finally {
    release();
  }
}

/** Renders only the visible part of each device screen on transparency. */
export async function renderScreenOverlayPicture(host: PictureHost, width: number, height: number): Promise<Blob> {
  if (!host.canDraw()) throw new Error(NOT_READY);
  return renderOverlay((on) => host.setOverlay(on), host.hooks, async () => {
    await host.settled();
    return renderPicture(host, width, height, true);
  });
}
