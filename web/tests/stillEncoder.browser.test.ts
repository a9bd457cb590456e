import { expect, it } from "vitest";
import { creativePages } from "./creativePage";

const openPage = creativePages();

// A 64 × 48 canvas of opaque and half-transparent colours, encoded by the still encoder's workers
// and by the canvas itself; both files decoded again. The PNG keeps every pixel exactly (the
// half-transparent ones included: no premultiplication is lost on the way to the worker), and
// the JPEG is the canvas's own within the encoder's rounding.
it("encodes a still in a worker to the same pixels as the canvas's own encoding", async () => {
  const page = await openPage();
  const result = await page.evaluate(async () => {
    const canvas = Object.assign(document.createElement("canvas"), { width: 64, height: 48 });
    const ctx = canvas.getContext("2d")!;
    const gradient = ctx.createLinearGradient(0, 0, 64, 0);
    gradient.addColorStop(0, "#ff3b30");
    gradient.addColorStop(1, "#007aff");
    ctx.fillStyle = gradient;
    ctx.fillRect(0, 0, 64, 24);
    ctx.fillStyle = "rgba(52, 199, 89, 0.5)";
    ctx.fillRect(8, 16, 48, 28);
    const pixels = async (blob: Blob | null) => {
      const bitmap = await createImageBitmap(blob!);
      const out = Object.assign(document.createElement("canvas"), { width: bitmap.width, height: bitmap.height }).getContext("2d")!;
      out.drawImage(bitmap, 0, 0);
      return Array.from(out.getImageData(0, 0, bitmap.width, bitmap.height).data);
    };
    const own = (type: string) => new Promise<Blob | null>((resolve) => canvas.toBlob(resolve, type, 0.95));
    const [png, jpeg, ownJpeg] = await Promise.all([
      window.creative.encodeStill(canvas, "png", 1),
      window.creative.encodeStill(canvas, "jpeg", 0.95),
      own("image/jpeg"),
    ]);
    const drawn = Array.from(ctx.getImageData(0, 0, 64, 48).data);
    const jpegPixels = await pixels(jpeg);
    const ownPixels = await pixels(ownJpeg);
    return {
      types: [png?.type, jpeg?.type],
      pngSame: JSON.stringify(await pixels(png)) === JSON.stringify(drawn),
      jpegDiff: Math.max(...jpegPixels.map((v, i) => Math.abs(v - ownPixels[i]!))),
    };
  });
  expect(result.types).toEqual(["image/png", "image/jpeg"]);
  expect(result.pngSame).toBe(true);
  expect(result.jpegDiff).toBeLessThanOrEqual(2);
  await page.close();
});
