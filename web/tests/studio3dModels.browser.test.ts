import type { Page } from "playwright-core";
import { beforeAll, describe, expect, it } from "vitest";
import { checkedPng, openStudioPage } from "./studio3dPage";

const studio = openStudioPage();
let page: Page;
beforeAll(() => {
  page = studio.page;
});

it("draws with SwiftShader's WebGL", async () => {
  expect(await page.evaluate(() => window.studio.rendererName())).toMatch(/SwiftShader/i);
});

describe("device models in the studio scene", () => {
  const models = ["iphone-15", "iphone-15-pro", "iphone-17-pro-max", "iphone-air", "galaxy-s21-ultra", "macbook-pro-14", "laptop-dell-xps"];
  it.each(models)("%s renders at its output size with an overlay of its screen", async (modelId) => {
    const { png, screen, width, height } = await page.evaluate(async (id) => {
      const doc = window.studio.modelScene(id);
      const { width, height } = doc.outputProfile;
      return { ...(await window.studio.render(doc, width, height)), width, height };
    }, modelId);
    checkedPng(png, `${modelId}.png`, width, height);
    const overlay = checkedPng(screen!, `${modelId}.screen-overlay.png`, width, height);
    // The overlay's opaque area is the screen; its top-left corner shows the white marker.
    let minX = width;
    let minY = height;
    let maxX = 0;
    let maxY = 0;
    let count = 0;
    for (let y = 0; y < height; y += 2) {
      for (let x = 0; x < width; x += 2) {
        if (overlay.data[(y * width + x) * 4 + 3]! > 200) {
          count += 1;
          minX = Math.min(minX, x);
          minY = Math.min(minY, y);
          maxX = Math.max(maxX, x);
          maxY = Math.max(maxY, y);
        }
      }
    }
    expect(count).toBeGreaterThan(1000);
    const at = (x: number, y: number) => Array.from(overlay.data.subarray((y * width + x) * 4, (y * width + x) * 4 + 4));
    const inside = (fx: number, fy: number) => at(Math.round(minX + fx * (maxX - minX)), Math.round(minY + fy * (maxY - minY)));
    const marker = inside(0.15, 0.05);
    expect(marker.slice(0, 3).every((c) => c > 200), `${modelId} marker ${marker.join(",")}`).toBe(true);
    // Red top right of the marker, yellow bottom right: upright and not mirrored.
    expect(inside(0.3, 0.3).slice(0, 3), `${modelId} red`).toEqual([expect.toSatisfy((r: number) => r > 200), expect.toSatisfy((g: number) => g < 60), expect.toSatisfy((b: number) => b < 60)]);
    const yellow = inside(0.8, 0.8);
    expect(yellow[0]! > 200 && yellow[1]! > 150 && yellow[2]! < 80, `${modelId} yellow ${yellow.join(",")}`).toBe(true);
  });
});

it("leaves no page errors", () => {
  expect(studio.errors).toEqual([]);
});
