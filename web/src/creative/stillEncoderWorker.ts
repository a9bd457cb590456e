// Encodes drawn stills into image files away from the page's thread: a canvas's own encoding on
// the busy designer page took several times as long as on an idle one.
interface Request {
  id: number;
  pixels: ArrayBuffer;
  width: number;
  height: number;
  type: string;
  quality: number;
}

self.onmessage = async (event: MessageEvent<Request>) => {
  const { id, pixels, width, height, type, quality } = event.data;
  try {
    const canvas = new OffscreenCanvas(width, height);
    const ctx = canvas.getContext("2d");
    if (!ctx) throw new Error("no 2D context");
    ctx.putImageData(new ImageData(new Uint8ClampedArray(pixels), width, height), 0, 0);
    const blob = await canvas.convertToBlob({ type, quality });
    canvas.width = canvas.height = 1;
    self.postMessage({ id, blob });
  } catch (error) {
    self.postMessage({ id, error: String(error) });
  }
};
