import pixelmatch from "pixelmatch";
import { describe, expect, it } from "vitest";
import type { Page } from "playwright-core";
import { creativePages } from "./creativePage";

const openPage = creativePages();

interface Case {
  fit: "contain" | "cover" | "fill";
  crop?: { top: number; right: number; bottom: number; left: number };
}

/**
 * Renders a 300 × 300 artboard with one picture layer and draws the expected picture with plain
 * Canvas 2D in the same page; answers both as RGBA bytes.
 */
async function renderAgainstReference(page: Page, c: Case): Promise<{ ours: number[]; theirs: number[] }> {
  return page.evaluate(async ({ fit, crop }) => {
    // A 200 × 100 picture in four coloured quarters.
    const source = Object.assign(document.createElement("canvas"), { width: 200, height: 100 });
    const s = source.getContext("2d")!;
    [["#ff0000", 0, 0], ["#00ff00", 100, 0], ["#0000ff", 0, 50], ["#ffff00", 100, 50]].forEach(([color, x, y]) => {
      s.fillStyle = color as string;
      s.fillRect(x as number, y as number, 100, 50);
    });
    const url = source.toDataURL("image/png");
    const box = { x: 50, y: 60, width: 200, height: 180 };
    const artboard = {
      id: "a", name: "A", width: 300, height: 300, revision: 0,
      background: { kind: "solid", color: "#ffffff" },
      elements: [{ id: "i", name: "Picture", type: "image", transform: { ...box, rotation: 0, opacity: 1 }, locked: false, hidden: false, assetId: "pic", fit, cornerRadius: 0, ...(crop ? { crop } : {}) }],
    };
    const blob = await window.creative.renderStill(artboard as never, { pic: url });
    const bitmap = await createImageBitmap(blob);
    const read = (draw: (ctx: CanvasRenderingContext2D) => void) => {
      const canvas = Object.assign(document.createElement("canvas"), { width: 300, height: 300 });
      const ctx = canvas.getContext("2d")!;
      draw(ctx);
      return Array.from(ctx.getImageData(0, 0, 300, 300).data);
    };
    const ours = read((ctx) => ctx.drawImage(bitmap, 0, 0));
    const theirs = read((ctx) => {
      ctx.fillStyle = "#ffffff";
      ctx.fillRect(0, 0, 300, 300);
      const c = crop ?? { top: 0, right: 0, bottom: 0, left: 0 };
      const fullW = box.width / (1 - c.left - c.right);
      const fullH = box.height / (1 - c.top - c.bottom);
      const fx = box.x - c.left * fullW;
      const fy = box.y - c.top * fullH;
      let sx = fullW / 200;
      let sy = fullH / 100;
      if (fit !== "fill") sx = sy = fit === "cover" ? Math.max(sx, sy) : Math.min(sx, sy);
      const w = 200 * sx;
      const h = 100 * sy;
      ctx.save();
      ctx.beginPath();
      ctx.rect(box.x, box.y, box.width, box.height);
      ctx.clip();
      ctx.drawImage(source, fx + (fullW - w) / 2, fy + (fullH - h) / 2, w, h);
      ctx.restore();
    });
    return { ours, theirs };
  }, c);
}

describe("artboard renderer in Chromium", () => {
  it.each<Case>([
    { fit: "contain" },
    { fit: "cover" },
    { fit: "fill" },
    { fit: "fill", crop: { top: 0.25, right: 0, bottom: 0, left: 0.25 } },
    { fit: "cover", crop: { top: 0.25, right: 0, bottom: 0, left: 0.25 } },
  ])("draws a picture layer with %j as plain Canvas 2D does", async (c) => {
    const page = await openPage();
    const { ours, theirs } = await renderAgainstReference(page, c);
    const redPixels = ours.filter((v, i) => i % 4 === 0 && v > 200 && ours[i + 1]! < 50).length;
    expect(redPixels).toBeGreaterThan(1000);
    const different = pixelmatch(new Uint8Array(ours), new Uint8Array(theirs), null, 300, 300, { threshold: 0.1 });
    // Anti-aliased edges may differ by a pixel along the box.
    expect(different).toBeLessThan(300 * 4);
    await page.close();
  });

  it("fails on a missing picture unless missing pictures are allowed", async () => {
    const page = await openPage();
    const result = await page.evaluate(async () => {
      const artboard = {
        id: "a", name: "Hero", width: 100, height: 100, revision: 0,
        background: { kind: "solid", color: "#ffffff" },
        elements: [{ id: "i", name: "Picture", type: "image", transform: { x: 0, y: 0, width: 50, height: 50, rotation: 0, opacity: 1 }, locked: false, hidden: false, assetId: "gone", fit: "cover", cornerRadius: 0 }],
      };
      const failed = await window.creative.renderStill(artboard as never, {}).catch((e: Error) => e.message);
      const allowed = await window.creative.renderStill(artboard as never, {}, { allowMissing: true });
      return { failed, allowed: allowed.size > 0 };
    });
    expect(result.failed).toBe('An image on "Hero" is missing. Replace it in Assets.');
    expect(result.allowed).toBe(true);
    await page.close();
  });

  it("fades a picture with alphas 0.16, 0.5 and 0.84 across the fade, mirrored pictures alike, and casts its shadow", async () => {
    const page = await openPage();
    const result = await page.evaluate(async () => {
      const black = Object.assign(document.createElement("canvas"), { width: 10, height: 10 });
      const b = black.getContext("2d")!;
      b.fillStyle = "#000000";
      b.fillRect(0, 0, 10, 10);
      const url = black.toDataURL("image/png");
      const grey = async (extra: Record<string, unknown>, points: [number, number][]) => {
        const artboard = {
          id: "a", name: "A", width: 400, height: 200, revision: 0,
          background: { kind: "solid", color: "#ffffff" },
          elements: [{ id: "i", name: "P", type: "image", transform: { x: 0, y: 0, width: 200, height: 100, rotation: 0, opacity: 1 }, locked: false, hidden: false, assetId: "p", fit: "fill", cornerRadius: 0, ...extra }],
        };
        const bitmap = await createImageBitmap(await window.creative.renderStill(artboard as never, { p: url }));
        const canvas = Object.assign(document.createElement("canvas"), { width: 400, height: 200 });
        const ctx = canvas.getContext("2d")!;
        ctx.drawImage(bitmap, 0, 0);
        return points.map(([x, y]) => Array.from(ctx.getImageData(x, y, 1, 1).data.slice(0, 3)));
      };
      const fade = { top: 0, right: 0, bottom: 0, left: 1 };
      const samples: [number, number][] = [[50, 50], [100, 50], [150, 50]];
      return {
        plain: await grey({ fade }, samples),
        mirrored: await grey({ fade, flipX: true }, samples),
        shadow: await grey({ shadow: { color: "#ff0000", opacity: 1, blur: 0, offsetX: 100, offsetY: 50 } }, [[250, 120], [350, 180]]),
      };
    });
    const alpha = (rgb: number[]) => 1 - rgb[0]! / 255;
    for (const set of [result.plain, result.mirrored]) {
      expect(alpha(set[0]!)).toBeCloseTo(0.16, 1);
      expect(alpha(set[1]!)).toBeCloseTo(0.5, 1);
      expect(alpha(set[2]!)).toBeCloseTo(0.84, 1);
    }
    expect(result.shadow[0]).toEqual([255, 0, 0]);
    expect(result.shadow[1]).toEqual([255, 255, 255]);
    await page.close();
  });

  it("moves layers by their motion and shows a screen that is still loading", async () => {
    const page = await openPage();
    const result = await page.evaluate(async () => {
      const { ArtboardFrameRenderer, layerPlacement } = window.creative;
      const box = { x: 0, y: 0, width: 50, height: 50, rotation: 0, opacity: 1 };
      const artboard = {
        id: "a", name: "A", width: 200, height: 100, revision: 0,
        background: { kind: "solid", color: "#ffffff" },
        motion: { duration: 2 },
        elements: [
          { id: "r", name: "Box", type: "shape", shape: "rectangle", transform: box, locked: false, hidden: false, fill: { kind: "solid", color: "#ff0000" }, cornerRadius: 0,
            animation: { keyframes: [{ t: 0, dx: 0 }, { t: 1, dx: 0.5, easing: "linear" }] } },
          { id: "f", name: "iPhone", type: "deviceFrame", transform: { x: 120, y: 0, width: 50, height: 100, rotation: 0, opacity: 1 }, locked: false, hidden: false,
            frameAssetId: "builtin:iphone-frame", screenshotAssetId: "pending", screenMask: { x: 0, y: 0, width: 1, height: 1, radius: 0 } },
        ],
      };
      const renderer = await ArtboardFrameRenderer.create(artboard as never, {}, { width: 400, height: 200 });
      const at = (t: number, x: number, y: number) => Array.from(renderer.render(t, layerPlacement).getContext("2d")!.getImageData(x, y, 1, 1).data.slice(0, 3));
      const out = { start: at(0, 20, 20), startRight: at(0, 220, 20), end: at(1, 220, 20), screen: at(1, 290, 120) };
      renderer.dispose();
      return out;
    });
    expect(result.start).toEqual([255, 0, 0]);
    expect(result.startRight).toEqual([255, 255, 255]);
    expect(result.end).toEqual([255, 0, 0]);
    // The screen of a frame whose screenshot has no address yet: the dark loading panel.
    expect(result.screen[0]).toBeLessThan(60);
    await page.close();
  });

  it("draws the same blob for the same layer and bends arrows", async () => {
    const page = await openPage();
    const result = await page.evaluate(async () => {
      const render = async (elements: unknown[]) => {
        const artboard = { id: "a", name: "A", width: 200, height: 100, revision: 0, background: { kind: "solid", color: "#ffffff" }, elements };
        const bitmap = await createImageBitmap(await window.creative.renderStill(artboard as never, {}));
        const canvas = Object.assign(document.createElement("canvas"), { width: 200, height: 100 });
        const ctx = canvas.getContext("2d")!;
        ctx.drawImage(bitmap, 0, 0);
        return ctx.getImageData(0, 0, 200, 100).data;
      };
      const shape = (id: string, extra: Record<string, unknown>) => ({
        id, name: "S", type: "shape", transform: { x: 0, y: 0, width: 200, height: 100, rotation: 0, opacity: 1 }, locked: false, hidden: false,
        fill: { kind: "solid", color: "#000000" }, cornerRadius: 0, ...extra,
      });
      const same = (a: Uint8ClampedArray, b: Uint8ClampedArray) => a.every((v, i) => v === b[i]);
      const blobA = await render([shape("one", { shape: "blob" })]);
      const blobB = await render([shape("one", { shape: "blob" })]);
      const blobC = await render([shape("two", { shape: "blob" })]);
      const dark = (data: Uint8ClampedArray, x: number, y: number) => data[(y * 200 + x) * 4]! < 128;
      const straight = await render([shape("a", { shape: "arrow", bend: 0, strokeWidth: 4 })]);
      const bent = await render([shape("a", { shape: "arrow", bend: 1, strokeWidth: 4 })]);
      const column = (data: Uint8ClampedArray) => Array.from({ length: 100 }, (_, y) => y).filter((y) => dark(data, 100, y));
      return { stable: same(blobA, blobB), seeded: !same(blobA, blobC), straightRows: column(straight), bentRows: column(bent) };
    });
    expect(result.stable).toBe(true);
    expect(result.seeded).toBe(true);
    expect(Math.min(...result.straightRows)).toBeGreaterThan(80);
    expect(Math.min(...result.bentRows)).toBeLessThan(20);
    await page.close();
  });

  it("draws effects by density, shader pictures and a visible shader error", async () => {
    const page = await openPage();
    const result = await page.evaluate(async () => {
      const render = async (extra: Record<string, unknown>, background = "#000000") => {
        const artboard = {
          id: "a", name: "A", width: 200, height: 200, revision: 0, background: { kind: "solid", color: background },
          elements: [{ id: "e", name: "L", transform: { x: 0, y: 0, width: 200, height: 200, rotation: 0, opacity: 1 }, locked: false, hidden: false, ...extra }],
        };
        const bitmap = await createImageBitmap(await window.creative.renderStill(artboard as never, {}));
        const canvas = Object.assign(document.createElement("canvas"), { width: 200, height: 200 });
        const ctx = canvas.getContext("2d")!;
        ctx.drawImage(bitmap, 0, 0);
        return ctx.getImageData(0, 0, 200, 200).data;
      };
      const lit = (data: Uint8ClampedArray) => data.filter((v, i) => i % 4 === 0 && v > 60).length;
      const snow = (density: number) => ({ type: "effect", effect: "snow", density, speed: 0.5, size: 1, color: "#ffffff", seed: 7 });
      const shader = (code: string) => ({ type: "shader", code, uniforms: { uColor: "#00ff00" } });
      const green = await render(shader("void mainImage(out vec4 c, in vec2 p) { c = vec4(uColor, 1.0); }"));
      const broken = await render(shader("void mainImage(out vec4 c, in vec2 p) { c = ; }"), "#ffffff");
      return {
        none: lit(await render(snow(0))),
        some: lit(await render(snow(1))),
        green: Array.from(green.slice(0, 3)),
        broken: Array.from(broken.slice(0, 3)),
      };
    });
    expect(result.none).toBe(0);
    expect(result.some).toBeGreaterThan(50);
    expect(result.green).toEqual([0, 255, 0]);
    // Translucent red over white.
    expect(result.broken[0]).toBeGreaterThan(240);
    expect(result.broken[1]).toBeLessThan(230);
    await page.close();
  });

  it("gives every device showing the same still at the same screen size one screen raster, drawn as its own would be", async () => {
    const page = await openPage();
    const found = await page.evaluate(async () => {
      const source = Object.assign(document.createElement("canvas"), { width: 120, height: 260 });
      const s = source.getContext("2d")!;
      s.fillStyle = "#ff0000";
      s.fillRect(0, 0, 120, 130);
      s.fillStyle = "#0000ff";
      s.fillRect(0, 130, 120, 130);
      const url = source.toDataURL("image/png");
      const { screenRaster, sharedScreenRaster } = window.creative;
      const screen = { width: 90, height: 200, radius: 12 };
      // The corner radius is drawn by the device, not into the raster.
      const rounder = { ...screen, radius: 30 };
      const smaller = { width: 45, height: 100, radius: 12 };
      const first = sharedScreenRaster(url, source, screen);
      const pixels = (canvas: HTMLCanvasElement) => Array.from(canvas.getContext("2d")!.getImageData(0, 0, canvas.width, canvas.height).data);
      const own = screenRaster(source, screen).canvas;
      return {
        sameForSameSize: sharedScreenRaster(url, source, rounder) === first,
        otherForOtherSize: sharedScreenRaster(url, source, smaller) !== first,
        otherForOtherPicture: sharedScreenRaster(`${url}#other`, source, screen) !== first,
        samePixels: first.width === own.width && first.height === own.height && JSON.stringify(pixels(first)) === JSON.stringify(pixels(own)),
      };
    });
    expect(found).toEqual({ sameForSameSize: true, otherForOtherSize: true, otherForOtherPicture: true, samePixels: true });
  });
});
