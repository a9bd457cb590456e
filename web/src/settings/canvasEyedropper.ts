import { rgbToHex } from "../kit/color";
import { hasNativeBridge } from "../native/bridge";
import { invokeCommand } from "../native/invoke";

// Picking a colour: the desktop's screen picker inside the application; otherwise the browser's
// eyedropper where there is one, else an overlay that samples the page's own images and canvases.

interface BrowserEyeDropper {
  open(): Promise<{ sRGBHex: string }>;
}
type EyeDropperConstructor = new () => BrowserEyeDropper;

const imageCanvases = new WeakMap<HTMLImageElement, CanvasRenderingContext2D>();

function imageContext(image: HTMLImageElement): CanvasRenderingContext2D | null {
  const cached = imageCanvases.get(image);
  if (cached) return cached;
  if (!image.complete || image.naturalWidth <= 0) return null; // tried again once it has loaded
  const canvas = document.createElement("canvas");
  canvas.width = image.naturalWidth;
  canvas.height = image.naturalHeight;
  const context = canvas.getContext("2d", { willReadFrequently: true });
  if (!context) return null;
  context.drawImage(image, 0, 0);
  imageCanvases.set(image, context);
  return context;
}

function contains(rect: DOMRect, x: number, y: number): boolean {
  return x >= rect.left && x < rect.right && y >= rect.top && y < rect.bottom;
}

function sampleElement(element: Element, x: number, y: number): string | null {
  let width: number;
  let height: number;
  let context: CanvasRenderingContext2D | null;
  const rect = element.getBoundingClientRect();
  if (element instanceof HTMLCanvasElement) {
    width = element.width;
    height = element.height;
    if (rect.width <= 0 || rect.height <= 0 || width <= 0 || height <= 0) return null;
    context = element.getContext("2d");
  } else if (element instanceof HTMLImageElement) {
    width = element.naturalWidth;
    height = element.naturalHeight;
    if (rect.width <= 0 || rect.height <= 0 || width <= 0 || height <= 0) return null;
    context = imageContext(element);
  } else {
    return null;
  }
  if (!context) return null;
  const column = Math.floor(((x - rect.left) * width) / rect.width);
  const row = Math.floor(((y - rect.top) * height) / rect.height);
  try {
    const data = context.getImageData(column, row, 1, 1).data;
    if (data.length < 4 || data[3] === 0) return null;
    return rgbToHex({ r: data[0] ?? 0, g: data[1] ?? 0, b: data[2] ?? 0 });
  } catch {
    return null; // a canvas tainted by another origin's image
  }
}

/** The colour of the first image or canvas at the point (window coordinates) that has one there. */
export function sampleColorAt(x: number, y: number): string | null {
  const marked = Array.from(document.querySelectorAll("[data-eyedropper]")).filter((element) =>
    contains(element.getBoundingClientRect(), x, y),
  );
  const below = typeof document.elementsFromPoint === "function" ? document.elementsFromPoint(x, y) : [];
  for (const candidate of [...marked, ...below]) {
    const color = sampleElement(candidate, x, y);
    if (color) return color;
  }
  return null;
}

// The layer lies over everything, but it and its swatch are neither images nor canvases, so
// sampling looks straight through them.
function pickWithOverlay(): Promise<string | null> {
  return new Promise((resolve) => {
    const layer = document.createElement("div");
    layer.setAttribute("data-testid", "eyedropper-overlay");
    Object.assign(layer.style, { position: "fixed", inset: "0", zIndex: "9999", cursor: "crosshair" });
    const swatch = document.createElement("div");
    Object.assign(swatch.style, {
      position: "fixed",
      width: "24px",
      height: "24px",
      borderRadius: "50%",
      border: "2px solid #fff",
      boxShadow: "0 1px 4px rgba(0, 0, 0, 0.35)",
      pointerEvents: "none",
      display: "none",
    });
    layer.appendChild(swatch);

    const close = (color: string | null) => {
      layer.remove();
      window.removeEventListener("keydown", onKey, true);
      resolve(color);
    };
    const onKey = (event: KeyboardEvent) => {
      if (event.key !== "Escape") return;
      event.stopPropagation();
      close(null);
    };
    layer.addEventListener("pointermove", (event) => {
      const color = sampleColorAt(event.clientX, event.clientY);
      if (!color) {
        swatch.style.display = "none";
        return;
      }
      swatch.style.background = color;
      swatch.style.left = `${event.clientX + 14}px`;
      swatch.style.top = `${event.clientY + 14}px`;
      swatch.style.display = "block";
    });
    layer.addEventListener("pointerdown", (event) => {
      event.preventDefault();
      event.stopPropagation();
      const color = sampleColorAt(event.clientX, event.clientY);
      close(color);
    });
    window.addEventListener("keydown", onKey, true);
    document.body.appendChild(layer);
  });
}

/** A colour picked by the user as "#rrggbb", or null when nothing was picked. */
export async function pickColorWithEyedropper(): Promise<string | null> {
  if (hasNativeBridge()) {
    try {
      return await invokeCommand<string | null>("pick_screen_color");
    } catch {
      // no screen picker here: fall back to the page's own
    }
  }
  const EyeDropper = (window as unknown as { EyeDropper?: EyeDropperConstructor }).EyeDropper;
  if (EyeDropper) {
    try {
      const { sRGBHex } = await new EyeDropper().open();
      return sRGBHex.toLowerCase();
    } catch {
      return null;
    }
  }
  return pickWithOverlay();
}
