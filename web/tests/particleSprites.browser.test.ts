import { describe, expect, it } from "vitest";
import type { Page } from "playwright-core";
import { creativePages } from "./creativePage";

const openPage = creativePages();

/** One still particle of radius 20 in the middle of a 200 × 200 layer; answers the count of pixels over half alpha. */
async function coveredPixels(page: Page, sprites: string[], urls: Record<string, string> = {}): Promise<number[]> {
  return page.evaluate(
    async ({ sprites, urls }) => {
      const counts: number[] = [];
      for (const sprite of sprites) {
        const layer = {
          id: "p", name: "P", type: "particles", transform: { x: 0, y: 0, width: 200, height: 200, rotation: 0, opacity: 1 }, locked: false, hidden: false,
          emitter: { shape: "point", x: 0.5, y: 0.5 }, population: 1, speed: [0, 0], lifetime: [600, 600], size: [0.1, 0.1],
          colors: ["#ff0000"], sprite, assetId: "sprite", seed: 1,
        };
        const object = (await window.creative.buildLayerObject(layer as never, urls, { scale: 1 }))!;
        const canvas = object.toCanvasElement({ enableRetinaScaling: false });
        const data = canvas.getContext("2d")!.getImageData(0, 0, canvas.width, canvas.height).data;
        let n = 0;
        for (let i = 3; i < data.length; i += 4) if (data[i]! > 127) n++;
        counts.push(n);
      }
      return counts;
    },
    { sprites, urls },
  );
}

describe("particle sprites", () => {
  // Areas over half alpha for a radius a = 20: soft discs reach half alpha midway between
  // their solid stop and the edge; shapes by their outlines; strokes by width × length.
  const r = (k: number, stop: number) => Math.PI * (((stop + 1) / 2) * k * 20) ** 2;
  const star = (points: number, inner: number) => points * 20 * inner * 20 * Math.sin(Math.PI / points);
  it.each([
    ["circle", r(1.05, 0.9)],
    ["soft", r(1.6, 0.45)],
    ["glow", r(4, 0.15)],
    ["square", 2 * 20 * 1.2 * 20],
    ["star", star(5, 0.45)],
    ["spark", star(4, 0.2)],
    ["leaf", 475.2],
    ["maple", 550],
    ["flake", 3 * 40 * 3.2],
    ["line", 40 * 2.4],
  ])("draws a %s covering about %d pixels", async (sprite, area) => {
    const page = await openPage();
    const [n] = await coveredPixels(page, [sprite]);
    expect(n).toBeGreaterThan(area * 0.9);
    expect(n).toBeLessThan(area * 1.3);
    await page.close();
  });

  it("draws an image sprite's picture, and nothing without an address", async () => {
    const page = await openPage();
    const picture = await page.evaluate(() => {
      const c = Object.assign(document.createElement("canvas"), { width: 8, height: 8 });
      c.getContext("2d")!.fillRect(0, 0, 8, 8);
      return c.toDataURL();
    });
    expect(await coveredPixels(page, ["image"])).toEqual([0]);
    expect(await coveredPixels(page, ["image"], { sprite: picture })).toEqual([40 * 40]);
    await page.close();
  });
});
