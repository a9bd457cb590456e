/** Decoding and encoding of images, as the browser offers them; tests put their own in its place. */
export interface DecodedImage {
  width: number;
  height: number;
  /** Draws the image at the given size with high-quality smoothing. */
  draw(width: number, height: number): DrawnImage;
  release(): void;
}

export interface DrawnImage {
  encode(type: string, quality?: number): Promise<Blob | null>;
  hasTransparency(): boolean;
  release(): void;
}

export interface ImageCodec {
  decode(blob: Blob): Promise<DecodedImage>;
}

function canvasOf(width: number, height: number): HTMLCanvasElement {
  const canvas = document.createElement("canvas");
  canvas.width = width;
  canvas.height = height;
  return canvas;
}

export const browserCodec: ImageCodec = {
  async decode(blob) {
    const bitmap = await createImageBitmap(blob);
    return {
      width: bitmap.width,
      height: bitmap.height,
      draw(width, height) {
        const canvas = canvasOf(width, height);
        const context = canvas.getContext("2d");
        if (!context) throw new Error("Canvas drawing is not available");
        context.imageSmoothingEnabled = true;
        context.imageSmoothingQuality = "high";
        context.drawImage(bitmap, 0, 0, width, height);
        return {
          encode: (type, quality) => new Promise((resolve) => canvas.toBlob(resolve, type, quality)),
          hasTransparency() {
            const data = context.getImageData(0, 0, width, height).data;
            for (let i = 3; i < data.length; i += 4) if (data[i]! < 255) return true;
            return false;
          },
          release() {
            canvas.width = 0;
            canvas.height = 0;
          },
        };
      },
      release: () => bitmap.close(),
    };
  },
};
