import { describe, expect, it } from "vitest";
import type { Page } from "playwright-core";
import { creativePages } from "./creativePage";

const openPage = creativePages();

describe("blur", () => {
  it("probes the filter and falls back to a picture close to it", async () => {
    const page = await openPage();
    const out = await page.evaluate(() => {
      const src = Object.assign(document.createElement("canvas"), { width: 64, height: 64 });
      const s = src.getContext("2d")!;
      s.fillRect(20, 20, 24, 24);
      const alpha = (useFilter: boolean) => {
        const d = window.creative.blurredCopy(src, 6, useFilter)!.getContext("2d")!.getImageData(0, 0, 64, 64).data;
        return Array.from({ length: 64 * 64 }, (_, i) => d[i * 4 + 3]!);
      };
      return { works: window.creative.blurFilterWorks(), filter: alpha(true), fallback: alpha(false) };
    });
    expect(out.works).toBe(true);
    const at = (a: number[], x: number, y: number) => a[y * 64 + x]!;
    for (const a of [out.filter, out.fallback]) {
      expect(at(a, 16, 32)).toBeGreaterThan(0); // spread past the square's edge
      expect(at(a, 32, 32)).toBeGreaterThan(230);
      expect(at(a, 21, 32)).toBeLessThan(200); // softened inside it
    }
    const diffs = out.filter.map((v, i) => Math.abs(v - out.fallback[i]!));
    expect(diffs.reduce((n, d) => n + d, 0) / diffs.length).toBeLessThan(6);
    expect(Math.max(...diffs)).toBeLessThan(40);
  });
});

/** Draws a 100 × 100 artboard (white) through the frame renderer and answers the RGBA of some pixels. */
async function framePixels(page: Page, elements: unknown[], effect: Record<string, unknown>, points: [number, number][]): Promise<number[][]> {
  return page.evaluate(
    async ({ elements, effect, points }) => {
      const artboard = { id: "a", name: "A", width: 100, height: 100, revision: 0, background: { kind: "solid", color: "#ffffff" }, elements };
      const renderer = await window.creative.ArtboardFrameRenderer.create(artboard as never, {}, { width: 100, height: 100 });
      const canvas = renderer.render(0, (layer, board, t) => ({ ...window.creative.layerPlacement(layer, board, t), ...effect }));
      const ctx = canvas.getContext("2d")!;
      const answer = points.map(([x, y]) => Array.from(ctx.getImageData(x, y, 1, 1).data));
      renderer.dispose();
      return answer;
    },
    { elements, effect, points },
  );
}

const rect = (id: string, box: { x: number; y: number; width: number; height: number }, color: string, extra: Record<string, unknown> = {}) => ({
  id, name: id, type: "shape", shape: "rectangle", fill: { kind: "solid", color }, cornerRadius: 0,
  transform: { ...box, rotation: 0, opacity: 1 }, locked: false, hidden: false, ...extra,
});

describe("post effects", () => {
  const full = rect("r", { x: 0, y: 0, width: 100, height: 100 }, "#ff0000");
  const red = [255, 0, 0, 255];
  const white = [255, 255, 255, 255];
  it.each<[string, Record<string, unknown>, [number, number][], number[][]]>([
    ["reveal from the left", { reveal: 0.5, revealFrom: "left" }, [[25, 50], [75, 50]], [red, white]],
    ["reveal from the bottom", { reveal: 0.3, revealFrom: "bottom" }, [[50, 20], [50, 90]], [white, red]],
    ["reveal a circle", { reveal: 0.5, revealFrom: "circle" }, [[50, 50], [3, 3]], [red, white]],
    ["brightness 0", { brightness: 0 }, [[50, 50]], [[0, 0, 0, 255]]],
    ["brightness 2", { brightness: 2 }, [[50, 50]], [white]],
    ["a full tint", { color: "#0000ff", colorAmount: 1 }, [[50, 50]], [[0, 0, 255, 255]]],
    ["a neutral effect", { blur: 0.01, brightness: 1.0005, reveal: 0.9995 }, [[50, 50], [99, 99]], [red, red]],
  ])("%s", async (_, effect, points, expected) => {
    const page = await openPage();
    expect(await framePixels(page, [full], effect, points)).toEqual(expected);
  });

  it("blurs by the drawing scale and leaves the neighbourhood alone", async () => {
    const page = await openPage();
    const square = rect("r", { x: 30, y: 30, width: 40, height: 40 }, "#000000");
    const [edgeOut, centre, far] = await framePixels(page, [square], { blur: 4 }, [[27, 50], [50, 50], [5, 5]]);
    expect(edgeOut![0]).toBeLessThan(250);
    expect(centre).toEqual([0, 0, 0, 255]);
    expect(far).toEqual([255, 255, 255, 255]);
  });
});

/** Renders a 100 × 100 still and answers the RGBA of some pixels. */
async function stillPixels(page: Page, elements: unknown[], points: [number, number][]): Promise<number[][]> {
  return page.evaluate(
    async ({ elements, points }) => {
      const artboard = { id: "a", name: "A", width: 100, height: 100, revision: 0, background: { kind: "solid", color: "#ffffff" }, elements };
      const bitmap = await createImageBitmap(await window.creative.renderStill(artboard as never, {}));
      const canvas = Object.assign(document.createElement("canvas"), { width: 100, height: 100 });
      const ctx = canvas.getContext("2d")!;
      ctx.drawImage(bitmap, 0, 0);
      return points.map(([x, y]) => Array.from(ctx.getImageData(x, y, 1, 1).data));
    },
    { elements, points },
  );
}

describe("shape blurs", () => {
  it("draws a blurred shape beyond its outline", async () => {
    const page = await openPage();
    const [outside, centre] = await stillPixels(page, [rect("r", { x: 30, y: 30, width: 40, height: 40 }, "#000000", { shape: "ellipse", blur: 4 })], [[28, 50], [50, 50]]);
    expect(outside![0]).toBeLessThan(250);
    expect(centre![0]).toBeLessThan(10);
  });

  it("blurs what lies under a backdrop inside the outline only", async () => {
    const page = await openPage();
    // Black left half; a clear glass panel over the middle with a backdrop blur.
    const layers = [rect("b", { x: 0, y: 0, width: 50, height: 100 }, "#000000"), rect("g", { x: 30, y: 30, width: 40, height: 40 }, "rgba(0,0,0,0)", { backdropBlur: 6 })];
    const [insideEdge, outsideEdge, leftOfPanel] = await stillPixels(page, layers, [[50, 50], [50, 20], [28, 50]]);
    expect(insideEdge![0]).toBeGreaterThan(40);
    expect(insideEdge![0]).toBeLessThan(215);
    expect(outsideEdge).toEqual([255, 255, 255, 255]);
    expect(leftOfPanel).toEqual([0, 0, 0, 255]);
  });

  it("applies a picture layer's still blur as a fraction of the artboard's shorter side", async () => {
    const page = await openPage();
    const pic = await page.evaluate(() => {
      const c = Object.assign(document.createElement("canvas"), { width: 10, height: 10 });
      c.getContext("2d")!.fillRect(0, 0, 10, 10);
      return c.toDataURL();
    });
    const layer = { ...rect("i", { x: 30, y: 30, width: 40, height: 40 }, "#000"), type: "image", assetId: pic, fit: "fill", blur: 0.04 };
    const sharp = { ...layer, blur: 0 };
    const read = (l: unknown) =>
      page.evaluate(async ({ l, pic }) => {
        const artboard = { id: "a", name: "A", width: 100, height: 100, revision: 0, background: { kind: "solid", color: "#ffffff" }, elements: [l] };
        const bitmap = await createImageBitmap(await window.creative.renderStill(artboard as never, { [pic]: pic }));
        const ctx = Object.assign(document.createElement("canvas"), { width: 100, height: 100 }).getContext("2d")!;
        ctx.drawImage(bitmap, 0, 0);
        return Array.from(ctx.getImageData(27, 50, 1, 1).data);
      }, { l, pic });
    expect(await read(sharp)).toEqual([255, 255, 255, 255]);
    expect((await read(layer))[0]).toBeLessThan(250);
  });
});

describe("shapes with crop, fades and shadow", () => {
  const black = [0, 0, 0, 255];
  const white = [255, 255, 255, 255];
  it.each<[string, Record<string, unknown>, [number, number][], number[][]]>([
    // A 100 × 100 ellipse cut to the left half of a 200-wide one: full black at the right edge.
    ["a crop", { shape: "ellipse", crop: { top: 0, right: 0.5, bottom: 0, left: 0 } }, [[97, 50], [3, 3]], [black, white]],
    ["a left fade", { fade: { top: 0, right: 0, bottom: 0, left: 1 } }, [[0, 50], [99, 50]], [white, black]],
    ["a shadow", { shadow: { color: "#ff0000", opacity: 1, blur: 0, offsetX: 10, offsetY: 0 } }, [[50, 50]], [black]],
  ])("draws %s", async (_, extra, points, expected) => {
    const page = await openPage();
    const layer = rect("s", { x: 0, y: 0, width: 100, height: 100 }, "#000000", extra);
    const got = await stillPixels(page, [layer], points);
    got.forEach((pixel, i) => pixel.forEach((v, c) => expect(Math.abs(v - expected[i]![c]!)).toBeLessThanOrEqual(3)));
    await page.close();
  });

  it("casts the shadow outside the box at its offset", async () => {
    const page = await openPage();
    const layer = rect("s", { x: 20, y: 20, width: 40, height: 40 }, "#000000", { shadow: { color: "#ff0000", opacity: 1, blur: 0, offsetX: 20, offsetY: 0 } });
    expect(await stillPixels(page, [layer], [[70, 40], [50, 40], [10, 40]])).toEqual([[255, 0, 0, 255], [0, 0, 0, 255], [255, 255, 255, 255]]);
    await page.close();
  });
});

describe("picture layers in large exports", () => {
  it("paint their layer at the export's scale, so a picture keeps its detail", async () => {
    const page = await openPage();
    const sharp = await page.evaluate(async () => {
      // 1-pixel stripes, 200 wide, in a 100-wide box: only a layer at scale 2 keeps them.
      const stripes = Object.assign(document.createElement("canvas"), { width: 200, height: 10 });
      const s = stripes.getContext("2d")!;
      for (let x = 0; x < 200; x += 2) s.fillRect(x, 0, 1, 10);
      const layer = {
        id: "i", name: "i", type: "image", assetId: "pic", fit: "fill", cornerRadius: 0,
        transform: { x: 0, y: 0, width: 100, height: 10, rotation: 0, opacity: 1 }, locked: false, hidden: false,
      };
      const artboard = { id: "a", name: "A", width: 100, height: 10, revision: 0, background: { kind: "solid", color: "#ffffff" }, elements: [layer] };
      const bitmap = await createImageBitmap(await window.creative.renderStill(artboard as never, { pic: stripes.toDataURL() }, { size: { width: 200, height: 20 } }));
      const ctx = Object.assign(document.createElement("canvas"), { width: 200, height: 20 }).getContext("2d")!;
      ctx.drawImage(bitmap, 0, 0);
      const row = ctx.getImageData(0, 10, 200, 1).data;
      let clear = 0;
      for (let i = 0; i < row.length; i += 4) if (row[i]! < 40 || row[i]! > 215) clear++;
      return clear;
    });
    expect(sharp).toBeGreaterThan(180);
    await page.close();
  });
});

describe("pictures that are not there", () => {
  it("shows the editor's placeholder without an address and a struck-through picture when loading fails", async () => {
    const page = await openPage();
    const out = await page.evaluate(async () => {
      const layer = {
        id: "i", name: "i", type: "image", assetId: "pic", fit: "cover", cornerRadius: 0,
        transform: { x: 0, y: 0, width: 200, height: 100, rotation: 0, opacity: 1 }, locked: false, hidden: false,
      };
      const look = async (urls: Record<string, string>) => {
        const object = (await window.creative.buildLayerObject(layer as never, urls, { scale: 1 }))!;
        const data = object.toCanvasElement({ enableRetinaScaling: false }).getContext("2d")!.getImageData(0, 0, 200, 100).data;
        let icon = 0;
        for (let i = 0; i < data.length; i += 4) if (data[i] === 0x94 && data[i + 1] === 0xa3 && data[i + 2] === 0xb8) icon++;
        return { corner: Array.from(data.slice(0, 3)), icon };
      };
      const warn = console.warn;
      console.warn = () => undefined;
      try {
        return { placeholder: await look({}), failed: await look({ pic: "data:image/png;base64,AAAA" }) };
      } finally {
        console.warn = warn;
      }
    });
    expect(out.placeholder.corner).toEqual([0xdb, 0xea, 0xfe]);
    expect(out.failed.corner).toEqual([0xf1, 0xf5, 0xf9]);
    expect(out.failed.icon).toBeGreaterThan(20);
    expect(out.placeholder.icon).toBe(0);
    await page.close();
  });

  it("shows a device screen whose screenshot failed as missing, and one still loading with its hint", async () => {
    const page = await openPage();
    const colours = await page.evaluate(async () => {
      const layer = {
        id: "d", name: "d", type: "deviceFrame", frameAssetId: "builtin:iphone-frame", screenshotAssetId: "shot",
        screenMask: { x: 0, y: 0, width: 1, height: 1, radius: 0 },
        transform: { x: 0, y: 0, width: 878, height: 1784, rotation: 0, opacity: 1 }, locked: false, hidden: false,
      };
      const warn = console.warn;
      console.warn = () => undefined;
      const at = async (urls: Record<string, string>, quietScreens: boolean) => {
        const object = (await window.creative.buildLayerObject(layer as never, urls, { scale: 0.25, quietScreens }))!;
        return Array.from(object.toCanvasElement({ enableRetinaScaling: false }).getContext("2d")!.getImageData(20, 220, 1, 1).data.slice(0, 3));
      };
      try {
        return [await at({ shot: "data:image/png;base64,AAAA" }, false), await at({}, false), await at({ shot: "data:image/png;base64,AAAA" }, true)];
      } finally {
        console.warn = warn;
      }
    });
    expect(colours[0]).toEqual([0xf1, 0xf5, 0xf9]);
    expect(colours[1]).toEqual([0x11, 0x18, 0x27]);
    expect(colours[2]![0]).toBeLessThan(0x1f + 1); // the dark diagonal panel
    await page.close();
  });
});

describe("object snapshots", () => {
  it("cuts to the visible pixels, limits the longer side and fills the rest white", async () => {
    const page = await openPage();
    const out = await page.evaluate(async () => {
      const layer = {
        id: "s", name: "s", type: "shape", shape: "burst", points: 5, fill: { kind: "solid", color: "#ff0000" }, cornerRadius: 0,
        transform: { x: 0, y: 0, width: 300, height: 200, rotation: 0, opacity: 1 }, locked: false, hidden: false,
      };
      const object = (await window.creative.buildLayerObject(layer as never, {}, { scale: 1 }))!;
      const size = async (blob: Blob) => {
        const b = await createImageBitmap(blob);
        const ctx = Object.assign(document.createElement("canvas"), { width: b.width, height: b.height }).getContext("2d")!;
        ctx.drawImage(b, 0, 0);
        return { width: b.width, height: b.height, corner: Array.from(ctx.getImageData(0, 0, 1, 1).data), type: blob.type };
      };
      return {
        whole: await size(await window.creative.snapshotObject(object)),
        trimmed: await size(await window.creative.snapshotObject(object, { trimTransparent: true })),
        small: await size(await window.creative.snapshotObject(object, { maxSide: 30 })),
      };
    });
    expect(out.whole).toEqual({ width: 300, height: 200, corner: [255, 255, 255, 255], type: "image/png" });
    // A five-point star touches its box only at the top: about 0.95 of the width and 0.9 of the height.
    expect(out.trimmed.width).toBeGreaterThan(280);
    expect(out.trimmed.width).toBeLessThan(292);
    expect(out.trimmed.height).toBeGreaterThan(175);
    expect(out.trimmed.height).toBeLessThan(185);
    expect(out.small).toMatchObject({ width: 30, height: 20 });
  });
});

describe("off-screen layers while an object is moved", () => {
  it("keeps a backdrop's blurred copy and moves it along until the object is let go", async () => {
    const page = await openPage();
    const inside = await page.evaluate(async () => {
      const glass = {
        id: "g", name: "g", type: "shape", shape: "rectangle", fill: { kind: "solid", color: "rgba(0,0,0,0)" }, cornerRadius: 0, backdropBlur: 6,
        transform: { x: 30, y: 30, width: 40, height: 40, rotation: 0, opacity: 1 }, locked: false, hidden: false,
      };
      const object = (await window.creative.buildLayerObject(glass as never, {}, { scale: 1 }))!;
      const ctx = Object.assign(document.createElement("canvas"), { width: 100, height: 100 }).getContext("2d", { willReadFrequently: true })!;
      // Draws the glass over white with a black left half (or over plain white) and reads (x, 50).
      const draw = (blackHalf: boolean, x: number) => {
        ctx.setTransform(1, 0, 0, 1, 0, 0);
        ctx.fillStyle = "#ffffff";
        ctx.fillRect(0, 0, 100, 100);
        ctx.fillStyle = "#000000";
        if (blackHalf) ctx.fillRect(0, 0, 50, 100);
        object.render(ctx);
        return ctx.getImageData(x, 50, 1, 1).data[0]!;
      };
      const before = draw(true, 50);
      window.creative.holdLayers([object], true);
      object.set({ left: 50 });
      const moving = draw(false, 70); // the copy taken at x 30, moved along by 20
      window.creative.holdLayers([object], false);
      const released = draw(false, 70);
      return { before, moving, released };
    });
    expect(inside.before).toBeGreaterThan(40);
    expect(inside.before).toBeLessThan(215);
    expect(inside.moving).toBe(inside.before);
    expect(inside.released).toBe(255);
    await page.close();
  });

  it("keeps a picture's faded layer at its density while moved, then follows the zoom", async () => {
    const page = await openPage();
    const clear = await page.evaluate(async () => {
      // 1-pixel stripes, 200 wide, in a 100-wide faded box: only a layer repainted at scale 2 keeps them.
      const stripes = Object.assign(document.createElement("canvas"), { width: 200, height: 10 });
      const s = stripes.getContext("2d")!;
      for (let x = 0; x < 200; x += 2) s.fillRect(x, 0, 1, 10);
      const layer = {
        id: "i", name: "i", type: "image", assetId: "pic", fit: "fill", cornerRadius: 0, fade: { top: 0, right: 0, bottom: 0.01, left: 0 },
        transform: { x: 0, y: 0, width: 100, height: 10, rotation: 0, opacity: 1 }, locked: false, hidden: false,
      };
      const object = (await window.creative.buildLayerObject(layer as never, { pic: stripes.toDataURL() }, { scale: 1 }))!;
      const ctx = Object.assign(document.createElement("canvas"), { width: 200, height: 20 }).getContext("2d", { willReadFrequently: true })!;
      const clearAtScale2 = () => {
        ctx.setTransform(1, 0, 0, 1, 0, 0);
        ctx.clearRect(0, 0, 200, 20);
        ctx.fillStyle = "#ffffff";
        ctx.fillRect(0, 0, 200, 20);
        ctx.scale(2, 2);
        object.render(ctx);
        const row = ctx.getImageData(0, 6, 200, 1).data;
        let n = 0;
        for (let i = 0; i < row.length; i += 4) if (row[i]! < 40 || row[i]! > 215) n++;
        return n;
      };
      window.creative.holdLayers([object], true);
      const moving = clearAtScale2();
      window.creative.holdLayers([object], false);
      return { moving, released: clearAtScale2() };
    });
    expect(clear.moving).toBeLessThan(40);
    expect(clear.released).toBeGreaterThan(180);
    await page.close();
  });

  it("draws an unchanged shadowed picture again without making new canvases", async () => {
    const page = await openPage();
    const made = await page.evaluate(async () => {
      const layer = {
        id: "s", name: "s", type: "shape", shape: "rectangle", fill: { kind: "solid", color: "#000000" }, cornerRadius: 0,
        shadow: { color: "#ff0000", opacity: 1, blur: 4, offsetX: 10, offsetY: 0 },
        transform: { x: 20, y: 20, width: 40, height: 40, rotation: 0, opacity: 1 }, locked: false, hidden: false,
      };
      const object = (await window.creative.buildLayerObject(layer as never, {}, { scale: 1 }))!;
      const ctx = Object.assign(document.createElement("canvas"), { width: 100, height: 100 }).getContext("2d")!;
      object.render(ctx);
      let contexts = 0;
      const getContext = HTMLCanvasElement.prototype.getContext;
      HTMLCanvasElement.prototype.getContext = function counted(this: HTMLCanvasElement, ...args: never[]) {
        contexts++;
        return (getContext as (...a: never[]) => RenderingContext | null).apply(this, args);
      } as typeof getContext;
      object.render(ctx);
      HTMLCanvasElement.prototype.getContext = getContext;
      return contexts;
    });
    expect(made).toBe(0);
    await page.close();
  });
});
