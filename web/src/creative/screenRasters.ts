// A device screen's picture in a raster of its own density, so the editor draws a large
// screenshot into a small screen without aliasing. Devices that show the same still picture at
// the same screen size (every screen of a design, as a rule) share one raster while any of them
// is alive: one off-screen draw and one raster's memory instead of one for each.
import { coverPlacement } from "./frames";
import { drawPicture } from "./pictureLevels";

export const MAX_SCREEN_PIXELS = 4_000_000;

type Picture = HTMLImageElement | ImageBitmap | HTMLCanvasElement;
interface ScreenBox {
  width: number;
  height: number;
}

/** Pixels per screen pixel of a device screen's raster: the picture's own detail, capped at 4,000,000 pixels. */
export function screenDensity(pictureWidth: number, pictureHeight: number, screenWidth: number, screenHeight: number): number {
  const detail = Math.max(1, pictureWidth / screenWidth, pictureHeight / screenHeight);
  return Math.min(detail, Math.max(Math.sqrt(MAX_SCREEN_PIXELS / Math.max(1, screenWidth * screenHeight)), 1));
}

/** The screen's picture, placed by cover, in a raster of its own density; `repaint` draws it again (a recording's new frame). */
export function screenRaster(picture: Picture, screen: ScreenBox): { canvas: HTMLCanvasElement; repaint: () => void } {
  const canvas = document.createElement("canvas");
  const ctx = canvas.getContext("2d");
  const repaint = () => {
    if (!ctx) return;
    const d = screenDensity(picture.width, picture.height, screen.width, screen.height);
    canvas.width = Math.max(1, Math.round(screen.width * d));
    canvas.height = Math.max(1, Math.round(screen.height * d));
    const { source } = coverPlacement(picture.width, picture.height, screen);
    drawPicture(ctx, picture, source.x, source.y, source.width, source.height, 0, 0, canvas.width, canvas.height);
  };
  repaint();
  return { canvas, repaint };
}

/** Rasters by screen size and picture address; an entry goes once no device holds its raster. */
const shared = new Map<string, WeakRef<HTMLCanvasElement>>();
const forget = new FinalizationRegistry<string>((key) => {
  if (!shared.get(key)?.deref()) shared.delete(key);
});

/** The raster of the still picture at `url` for the screen, drawn once for every device showing it at that size. */
export function sharedScreenRaster(url: string, picture: Picture, screen: ScreenBox): HTMLCanvasElement {
  const key = `${screen.width}x${screen.height} ${url}`;
  const kept = shared.get(key)?.deref();
  if (kept) return kept;
  const { canvas } = screenRaster(picture, screen);
  shared.set(key, new WeakRef(canvas));
  forget.register(canvas, key);
  return canvas;
}
