import type { Page } from "playwright-core";
import { beforeAll, describe, expect, it } from "vitest";
import { checkedPng, openStudioPage, pixel } from "./studio3dPage";

const studio = openStudioPage();
let page: Page;
beforeAll(() => {
  page = studio.page;
});

describe("computed checks", () => {
  it("a chroma-key background stays exactly #00ff00 under bloom and vignette", async () => {
    const png = await page.evaluate(async () => {
      const doc = window.studio.modelScene("iphone-15");
      doc.background = { type: "ai-chroma", color: "#00ff00" };
      doc.effects = [
        { id: "effect-b", enabled: true, type: "bloom", intensity: 2, threshold: 0, smoothing: 0.1, radius: 0.85 },
        { id: "effect-v", enabled: true, type: "vignette", offset: 0.25, darkness: 0.9 },
      ];
      return (await window.studio.render(doc, 300, 600, false)).png;
    });
    const image = checkedPng(png, "chroma.png", 300, 600);
    for (const [x, y] of [[2, 2], [297, 2], [2, 597], [297, 597], [150, 20]] as const) expect(pixel(image, x, y)).toEqual([0, 255, 0, 255]);
  });

  it.each([
    [1, [0x94, 0xa3, 0xb8]],
    [0, [0x33, 0x66, 0x99]],
  ])("linear fog 10 to 40 over a solid background at 'Over background' %i", async (blend, expected) => {
    const png = await page.evaluate(async (backgroundBlend) => {
      const doc = window.studio.modelScene("iphone-15");
      doc.objects = [];
      doc.effects = [];
      doc.stage.type = "none";
      doc.render = { ...doc.render, toneMapping: "none", antialiasing: "off" };
      doc.background = { type: "solid", color: "#336699" };
      doc.fog = { enabled: true, type: "linear", color: "#94a3b8", near: 10, far: 40, density: 0.025, backgroundBlend };
      return (await window.studio.render(doc, 200, 200, false)).png;
    }, blend);
    const image = checkedPng(png, `fog-${blend}.png`, 200, 200);
    const [r, g, b] = pixel(image, 100, 100);
    expect([r, g, b].map((v, i) => Math.abs(v! - expected[i]!) <= 1)).toEqual([true, true, true]);
  });

  it("a phone turned away leaves the screen overlay fully transparent", async () => {
    const screen = await page.evaluate(async () => {
      const doc = window.studio.modelScene("iphone-15");
      doc.objects[0]!.transform.rotation = [0, Math.PI, 0];
      return (await window.studio.render(doc, 300, 600)).screen!;
    });
    const image = checkedPng(screen, "turned-away.screen-overlay.png", 300, 600);
    let opaque = 0;
    for (let i = 3; i < image.data.length; i += 4) if (image.data[i]! > 0) opaque += 1;
    expect(opaque).toBe(0);
  });

  it("the screen overlay keeps the picture's exposure", async () => {
    /** The overlay's opaque pixels: how many, and their mean brightness. */
    const overlayAt = async (exposure: number) => {
      const screen = await page.evaluate(async (exposure) => {
        const doc = window.studio.modelScene("iphone-15");
        doc.render = { ...doc.render, exposure, toneMapping: "none", antialiasing: "off" };
        return (await window.studio.render(doc, 200, 400)).screen!;
      }, exposure);
      const png = checkedPng(screen, `overlay-exposure-${exposure}.png`, 200, 400);
      let opaque = 0;
      let sum = 0;
      for (let i = 0; i < png.data.length; i += 4) {
        if (png.data[i + 3] !== 255) continue;
        opaque += 1;
        sum += png.data[i]! + png.data[i + 1]! + png.data[i + 2]!;
      }
      return { opaque, mean: sum / Math.max(1, opaque) };
    };
    const [plain, darker] = [await overlayAt(1), await overlayAt(0.5)];
    expect(plain.opaque).toBeGreaterThan(1000);
    expect(darker.opaque).toBe(plain.opaque);
    expect(darker.mean).toBeLessThan(0.85 * plain.mean);
  });

  it("a mirror floor of reflection resolution 256 reflects at 1024", async () => {
    expect(await page.evaluate(() => window.studio.reflectionTargetSize(256))).toBe(1024);
  });

  it("a mirror floor's blur softens the reflection", async () => {
    /** How many neighbours differ sharply below the phone, where the floor reflects it. */
    const roughness = async (reflectionBlur: number) => {
      const base64 = await page.evaluate(async (reflectionBlur) => {
        const doc = window.studio.templateScene("reflective-product");
        const model = doc.objects[0]!;
        if (model.type === "model") model.displayAssetId = "shot";
        doc.stage = { ...doc.stage, reflectionBlur, reflection: 1, roughness: 0.3 };
        // Farther away and from above, so the floor shows the phone's reflection whole.
        const [x, y, z] = doc.camera.position;
        doc.camera = { ...doc.camera, position: [x * 2, y * 2 + 4, z * 2] };
        return (await window.studio.render(doc, 200, 400, false)).png;
      }, reflectionBlur);
      const png = checkedPng(base64, `mirror-blur-${reflectionBlur}.png`, 200, 400);
      let edges = 0;
      for (let y = 290; y < 400; y += 1) {
        for (let x = 0; x < 199; x += 1) {
          const [a, b] = [pixel(png, x, y), pixel(png, x + 1, y)];
          if (Math.abs(a[0]! - b[0]!) + Math.abs(a[1]! - b[1]!) + Math.abs(a[2]! - b[2]!) > 24) edges += 1;
        }
      }
      return edges;
    };
    const sharp = await roughness(0);
    const soft = await roughness(0.4);
    expect(sharp).toBeGreaterThan(100);
    expect(soft).toBeLessThan(0.3 * sharp);
  });

  it("a shrunk drawing buffer fails with the buffer's own size", async () => {
    const message = await page.evaluate(() => window.studio.renderWithShrunkBuffer(window.studio.modelScene("iphone-15"), 400, 800));
    expect(message).toBe("Could not create a 400 × 800 render buffer (got 200 × 800)");
  });
});

describe("the Transform mode's pivot handle", () => {
  type Point = { x: number; y: number };
  /** Drags from a point along the direction from `from` to `to` by `pixels`, checking the label mid-drag. */
  async function drag(at: Point, from: Point, to: Point, pixels: number): Promise<string> {
    const length = Math.hypot(to.x - from.x, to.y - from.y);
    const [dx, dy] = [((to.x - from.x) / length) * pixels, ((to.y - from.y) / length) * pixels];
    await page.mouse.move(at.x, at.y);
    await page.mouse.down();
    for (let i = 1; i <= 8; i += 1) await page.mouse.move(at.x + (dx * i) / 8, at.y + (dy * i) / 8);
    const label = await page.evaluate(() => window.studio.pivotLabel());
    await page.mouse.up();
    return label;
  }
  const scene = () => page.evaluate(() => window.studio.modelScene("iphone-15"));

  it.each<[string, boolean, "local" | "world"]>([
    ["scales all three axes with proportional scale", true, "local"],
    ["scales only the object's own x without it", false, "local"],
  ])("%s", async (_, proportional, space) => {
    const doc = await scene();
    const handle = await page.evaluate(({ doc, proportional, space }) => window.studio.pivotOn(doc, proportional, space), { doc, proportional, space });
    const label = await drag(handle.knob, handle.origin, handle.knob, 40);
    const after = (await page.evaluate(() => window.studio.released()))!;
    const ratios = after.scale.map((v, i) => v / handle.start.scale[i]!);
    expect(ratios[0]).toBeGreaterThan(1.1);
    if (proportional) ratios.forEach((r) => expect(r).toBeCloseTo(ratios[0]!, 6));
    else expect(ratios.slice(1)).toEqual([1, 1]);
    expect(label).toBe(after.scale[0]!.toFixed(2));
    expect(after.position).toEqual(handle.start.position);
  });

  it("moves the object along its x arrow only", async () => {
    const doc = await scene();
    const handle = await page.evaluate((doc) => window.studio.pivotOn(doc, true, "world"), doc);
    const label = await drag(handle.arrow, handle.origin, handle.knob, 30);
    const after = (await page.evaluate(() => window.studio.released()))!;
    const moved = after.position[0]! - handle.start.position[0]!;
    expect(moved).toBeGreaterThan(0.05);
    expect(after.position.slice(1)).toEqual(handle.start.position.slice(1));
    expect(after.scale).toEqual(handle.start.scale);
    expect(Number(label)).toBeCloseTo(moved, 2);
  });

  it("turns the object about z along its arc", async () => {
    const doc = await scene();
    const handle = await page.evaluate((doc) => window.studio.pivotOn(doc, true, "local"), doc);
    const label = await drag(handle.arc, handle.arc, handle.arcAhead, 30);
    const after = (await page.evaluate(() => window.studio.released()))!;
    const turned = ((after.rotation[2]! - handle.start.rotation[2]!) * 180) / Math.PI;
    expect(turned).toBeGreaterThan(3);
    after.rotation.slice(0, 2).forEach((v, i) => expect(v).toBeCloseTo(handle.start.rotation[i]!, 6));
    after.position.forEach((v, i) => expect(v).toBeCloseTo(handle.start.position[i]!, 6));
    expect(label).toBe(`${Math.round(turned)}°`);
  });
});

it("leaves no page errors", () => {
  expect(studio.errors).toEqual([]);
});
