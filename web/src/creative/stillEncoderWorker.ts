// Encodes drawn stills into image files away from the page's thread: a canvas's own encoding on
// the busy designer page took several times as long as on an idle one.
interface Request {
  id: number;
  picture: ImageBitmap;
  type: string;
  quality: number;
}

self.onmessage = async (event: MessageEvent<Request>) => {
  const { id, picture, type, quality } = event.data;
  try {
    const canvas = new OffscreenCanvas(picture.width, picture.height);
    const ctx = canvas.getContext("2d");
    if (!ctx) throw new Error("no 2D context");
    ctx.drawImage(picture, 0, 0);
    picture.close();
    const blob = await canvas.convertToBlob({ type, quality });
    canvas.width = canvas.height = 1;
    self.postMessage({ id, blob });
  } catch (error) {
    picture.close();
    self.postMessage({ id, error: String(error) });
  }
};
