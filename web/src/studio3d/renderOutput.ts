// Render output: PNG renders of the viewport at an exact size, the screen overlay pass, the
// file names and the size check of the finished files.

export const NOT_READY = "3D renderer is not ready";
export const UNEXPECTED_SIZE = "3D renderer returned an unexpected output size";
export const ENCODE_FAILED = "Could not encode the 3D render";

/** What a PNG render needs of the WebGL renderer (three's WebGLRenderer has these). */
export interface RenderTarget {
  getPixelRatio(): number;
  setPixelRatio(ratio: number): void;
  getClearAlpha(): number;
  setClearAlpha(alpha: number): void;
  getSize(target: { x: number; y: number; set(x: number, y: number): unknown }): unknown;
  setSize(width: number, height: number, updateStyle?: boolean): void;
  setDrawingBufferSize?(width: number, height: number, ratio: number): void;
  getContext(): { drawingBufferWidth: number; drawingBufferHeight: number };
  readonly domElement: HTMLCanvasElement;
}

export interface RenderHooks {
  /** Draws one frame now. */
  draw(): void;
  /** Resolves after the next display frame. */
  nextFrame(): Promise<void>;
}

class Size {
  x = 0;
  y = 0;
  set(x: number, y: number) {
    this.x = x;
    this.y = y;
    return this;
  }
}

function canvasPng(canvas: HTMLCanvasElement): Promise<Blob> {
  return new Promise((resolve, reject) => {
    try {
      canvas.toBlob((blob) => (blob ? resolve(blob) : reject(new Error(ENCODE_FAILED))), "image/png");
    } catch {
      reject(new Error(ENCODE_FAILED));
    }
  });
}

/**
 * Renders one PNG at exactly width × height. The drawing buffer is what the PNG is made of: a
 * browser short of memory may shrink it while the canvas element keeps its size, so the buffer
 * is what is checked. Pixel ratio, clear alpha and size are restored whatever happens.
 */
export async function renderPng(target: RenderTarget, hooks: RenderHooks, width: number, height: number, transparent: boolean): Promise<Blob> {
  const ratio = target.getPixelRatio();
  const alpha = target.getClearAlpha();
  const size = new Size();
  target.getSize(size);
  try {
    target.setPixelRatio(1);
    if (transparent) target.setClearAlpha(0);
    target.setSize(width, height, false);
    await hooks.nextFrame();
    target.setSize(width, height, false);
    hooks.draw();
    const gl = target.getContext();
    if (gl.drawingBufferWidth !== width || gl.drawingBufferHeight !== height) {
      throw new Error(`Could not create a ${width} × ${height} render buffer (got ${gl.drawingBufferWidth} × ${gl.drawingBufferHeight})`);
    }
    return await canvasPng(target.domElement);
  } finally {
    target.setPixelRatio(ratio);
    target.setClearAlpha(alpha);
    target.setSize(size.x, size.y, false);
    hooks.draw();
  }
}

/** The screen overlay pass: overlay mode on, two frames, a transparent render, overlay mode off. */
export async function renderOverlay(
  setOverlayMode: (on: boolean) => void,
  hooks: RenderHooks,
  render: () => Promise<Blob>,
): Promise<Blob> {
  setOverlayMode(true);
  try {
    await hooks.nextFrame();
    await hooks.nextFrame();
    return await render();
  } finally {
    setOverlayMode(false);
    await hooks.nextFrame();
  }
}

/** Width and height from a PNG's header (bytes 16 to 23, big-endian). */
export function pngSize(bytes: Uint8Array): { width: number; height: number } | null {
  if (bytes.length < 24) return null;
  const view = new DataView(bytes.buffer, bytes.byteOffset, bytes.byteLength);
  return { width: view.getUint32(16), height: view.getUint32(20) };
}

export function renderSlug(name: string): string {
  const slug = name
    .toLowerCase()
    .replace(/[^a-z0-9]+/g, "-")
    .replace(/^-+|-+$/g, "");
  return slug || "3d-scene";
}

export function renderFileName(name: string, revision: number): string {
  return `${renderSlug(name)}-${revision}.png`;
}

export const overlayFileName = (fileName: string) => `${fileName}.screen-overlay.png`;
