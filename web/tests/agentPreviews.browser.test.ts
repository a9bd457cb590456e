import { describe, expect, it } from "vitest";
import { creativePages } from "./creativePage";

const openPage = creativePages();

interface Drawn {
  /** Width and height from the PNG's IHDR chunk. */
  size: [number, number];
  /** RGB of the asked points. */
  points: number[][];
}

/** A tall artboard: white, with a red block at the top left and a box that slides right over 3 s. */
const ARTBOARD = {
  id: "a", name: "Hero", width: 1290, height: 2796, revision: 0,
  background: { kind: "solid", color: "#ffffff" },
  motion: { duration: 3 },
  elements: [
    { id: "r", name: "Red", type: "shape", shape: "rectangle", fill: { kind: "solid", color: "#ff0000" }, cornerRadius: 0, locked: false, hidden: false, transform: { x: 0, y: 0, width: 200, height: 100, rotation: 0, opacity: 1 } },
  ],
};

describe("agent previews drawn by the designer in Chromium", () => {
  it("renders a screenshot preview at the asked size, and a region at full resolution", async () => {
    const page = await openPage();
    const drawn = await page.evaluate(async (artboard) => {
      const { designRenders, pictureGeometry } = window.creative;
      const read = async (blob: Blob, points: [number, number][]) => {
        const header = new DataView(await blob.slice(16, 24).arrayBuffer());
        const bitmap = await createImageBitmap(blob);
        const canvas = Object.assign(document.createElement("canvas"), { width: bitmap.width, height: bitmap.height });
        const ctx = canvas.getContext("2d")!;
        ctx.drawImage(bitmap, 0, 0);
        return { size: [header.getUint32(0), header.getUint32(4)], points: points.map(([x, y]) => Array.from(ctx.getImageData(x, y, 1, 1).data.slice(0, 3))) };
      };
      const whole = await designRenders.preview(artboard as never, {}, pictureGeometry(artboard, 2400));
      const region = await designRenders.preview(artboard as never, {}, pictureGeometry(artboard, 2400, { x: 100, y: 50, width: 200, height: 100 }));
      return { whole: await read(whole, [[10, 10], [500, 500]]), region: await read(region, [[50, 20], [150, 20]]) };
    }, ARTBOARD);
    const { whole, region } = drawn as { whole: Drawn; region: Drawn };
    expect(whole.size).toEqual([1107, 2400]);
    expect(whole.points).toEqual([[255, 0, 0], [255, 255, 255]]);
    expect(region.size).toEqual([200, 100]);
    // The region starts at x 100: its left half is the red block's right half, the rest white.
    expect(region.points).toEqual([[255, 0, 0], [255, 255, 255]]);
    await page.close();
  });

  it("lays motion stills out with each label band above its still and the sheet ending 12 pixels below the last row", async () => {
    const page = await openPage();
    const drawn = await page.evaluate(async (artboard) => {
      const { designRenders, pictureGeometry } = window.creative;
      const geometry = pictureGeometry(artboard, 450);
      const blob = await designRenders.motion(artboard as never, {}, [0.5, 1.5, 2.5, 3, 1, 2], geometry, 4);
      const header = new DataView(await blob.slice(16, 24).arrayBuffer());
      const bitmap = await createImageBitmap(blob);
      const canvas = Object.assign(document.createElement("canvas"), { width: bitmap.width, height: bitmap.height });
      const ctx = canvas.getContext("2d")!;
      ctx.drawImage(bitmap, 0, 0);
      const at = (x: number, y: number) => Array.from(ctx.getImageData(x, y, 1, 1).data.slice(0, 3));
      const h = geometry.height;
      const darkInBand = (top: number) => {
        const band = ctx.getImageData(12, top, 60, 28).data;
        for (let i = 0; i < band.length; i += 4) if (band[i]! < 100) return true;
        return false;
      };
      return {
        geometry: [geometry.width, geometry.height],
        size: [header.getUint32(0), header.getUint32(4)],
        // The first still's top-left corner (the red block) sits right under the first label band.
        firstStill: at(14, 12 + 28 + 2),
        firstLabelInk: darkInBand(12),
        secondRowLabelInk: darkInBand(12 + h + 40),
        secondRowStill: at(14, 12 + h + 40 + 28 + 2),
        bottomMargin: at(14, bitmap.height - 6),
      };
    }, ARTBOARD);
    const [w, h] = drawn.geometry as [number, number];
    expect([w, h]).toEqual([208, 450]);
    expect(drawn.size).toEqual([4 * w + 5 * 12, 2 * (h + 28) + 3 * 12]);
    expect(drawn.firstStill).toEqual([255, 0, 0]);
    expect(drawn.firstLabelInk).toBe(true);
    expect(drawn.secondRowLabelInk).toBe(true);
    expect(drawn.secondRowStill).toEqual([255, 0, 0]);
    expect(drawn.bottomMargin).toEqual([241, 245, 249]);
    await page.close();
  });
});
