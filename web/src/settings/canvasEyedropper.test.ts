import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { pickColorWithEyedropper, sampleColorAt } from "./canvasEyedropper";

type Pixel = (column: number, row: number) => [number, number, number, number];
const pixels = new Map<Element, Pixel>();

// jsdom has no 2D canvas: a context reads the pixel function of its canvas, or of the image drawn into it.
function fakeCanvasContexts() {
  const sources = new WeakMap<HTMLCanvasElement, Element>();
  vi.spyOn(HTMLCanvasElement.prototype, "getContext").mockImplementation(function (this: HTMLCanvasElement) {
    const canvas: HTMLCanvasElement = this as HTMLCanvasElement;
    return {
      drawImage: (image: Element) => sources.set(canvas, image),
      getImageData: (x: number, y: number) => {
        const read = pixels.get(sources.get(canvas) ?? canvas);
        if (!read) throw new Error("tainted");
        return { data: Uint8ClampedArray.from(read(x, y)) };
      },
    } as unknown as CanvasRenderingContext2D;
  } as never);
}

function place<T extends HTMLElement>(element: T, rect: { left: number; top: number; width: number; height: number }): T {
  element.getBoundingClientRect = () =>
    ({ ...rect, right: rect.left + rect.width, bottom: rect.top + rect.height, x: rect.left, y: rect.top }) as DOMRect;
  document.body.appendChild(element);
  return element;
}

function canvas(width: number, height: number, pixel?: Pixel) {
  const element = document.createElement("canvas");
  element.width = width;
  element.height = height;
  if (pixel) pixels.set(element, pixel);
  return element;
}

function image(width: number, height: number, pixel: Pixel) {
  const element = document.createElement("img");
  Object.defineProperty(element, "naturalWidth", { value: width });
  Object.defineProperty(element, "naturalHeight", { value: height });
  Object.defineProperty(element, "complete", { value: true });
  pixels.set(element, pixel);
  return element;
}

beforeEach(() => {
  fakeCanvasContexts();
});

afterEach(() => {
  pixels.clear();
  document.body.innerHTML = "";
  delete window.__TALVOY_BRIDGE__;
  delete (window as { EyeDropper?: unknown }).EyeDropper;
  vi.restoreAllMocks();
});

describe("sampleColorAt", () => {
  it("reads the pixel under the point, scaled from the displayed size", () => {
    const seen: number[][] = [];
    const target = place(canvas(200, 100, (x, y) => (seen.push([x, y]), [255, 128, 0, 255])), {
      left: 10, top: 10, width: 100, height: 50,
    });
    document.elementsFromPoint = () => [target];
    expect(sampleColorAt(60, 35)).toBe("#ff8000");
    expect(seen).toEqual([[100, 50]]);
  });

  it("looks past transparent and unreadable elements to the next one below", () => {
    const rect = { left: 0, top: 0, width: 10, height: 10 };
    const clear = place(canvas(10, 10, () => [9, 9, 9, 0]), rect);
    const tainted = place(canvas(10, 10), rect);
    const below = place(canvas(10, 10, () => [1, 2, 3, 255]), rect);
    document.elementsFromPoint = () => [clear, tainted, below];
    expect(sampleColorAt(5, 5)).toBe("#010203");
    document.elementsFromPoint = () => [clear];
    expect(sampleColorAt(5, 5)).toBeNull();
  });

  it("samples a marked image under a covering element, and skips an image that has not loaded", () => {
    const cover = place(document.createElement("div"), { left: 0, top: 0, width: 100, height: 100 });
    const marked = place(image(20, 20, () => [0, 0, 255, 255]), { left: 0, top: 0, width: 20, height: 20 });
    marked.setAttribute("data-eyedropper", "");
    document.elementsFromPoint = () => [cover];
    expect(sampleColorAt(19.5, 0)).toBe("#0000ff");
    expect(sampleColorAt(20, 0)).toBeNull(); // right edge is outside

    marked.remove();
    const loading = place(document.createElement("img"), { left: 0, top: 0, width: 10, height: 10 });
    document.elementsFromPoint = () => [loading];
    expect(sampleColorAt(5, 5)).toBeNull();
  });
});

describe("pickColorWithEyedropper", () => {
  function install(invoke: () => Promise<unknown>) {
    window.__TALVOY_BRIDGE__ = { invoke: vi.fn(invoke), registerCallback: () => 1, unregisterCallback: () => {} };
  }
  function browserEyeDropper(result: () => Promise<{ sRGBHex: string }>) {
    const open = vi.fn(result);
    (window as { EyeDropper?: unknown }).EyeDropper = class {
      open = open;
    };
    return open;
  }

  it("answers the screen picker's colour, and its cancel ends the pick without a fallback", async () => {
    const open = browserEyeDropper(async () => ({ sRGBHex: "#ABCDEF" }));
    install(async () => "#0a80ff");
    expect(await pickColorWithEyedropper()).toBe("#0a80ff");
    install(async () => null);
    expect(await pickColorWithEyedropper()).toBeNull();
    expect(open).not.toHaveBeenCalled();
  });

  it("falls back to the browser's eyedropper when the screen picker fails", async () => {
    install(async () => {
      throw "The name org.freedesktop.portal.Desktop was not provided by any .service files";
    });
    browserEyeDropper(async () => ({ sRGBHex: "#ABCDEF" }));
    expect(await pickColorWithEyedropper()).toBe("#abcdef");
    browserEyeDropper(async () => {
      throw new DOMException("cancelled", "AbortError");
    });
    expect(await pickColorWithEyedropper()).toBeNull();
  });

  it("otherwise opens the overlay: a press answers the colour there, Escape answers null", async () => {
    const target = place(canvas(10, 10, () => [255, 0, 0, 255]), { left: 0, top: 0, width: 10, height: 10 });
    document.elementsFromPoint = () => [target];

    const pressed = pickColorWithEyedropper();
    const overlay = document.querySelector<HTMLElement>("[data-testid=eyedropper-overlay]")!;
    expect(overlay.style.zIndex).toBe("9999");
    overlay.dispatchEvent(new MouseEvent("pointerdown", { clientX: 5, clientY: 5, bubbles: true, cancelable: true }));
    expect(await pressed).toBe("#ff0000");
    expect(document.querySelector("[data-testid=eyedropper-overlay]")).toBeNull();

    const escaped = pickColorWithEyedropper();
    window.dispatchEvent(new KeyboardEvent("keydown", { key: "Escape" }));
    expect(await escaped).toBeNull();
    expect(document.querySelector("[data-testid=eyedropper-overlay]")).toBeNull();
  });
});
