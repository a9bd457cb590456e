import { execFileSync } from "node:child_process";
import { mkdirSync, readFileSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import type { Page } from "playwright-core";
import pixelmatch from "pixelmatch";
import { PNG } from "pngjs";
import { beforeAll, describe, expect, it } from "vitest";
import { collectErrors, resultsDir, startBrowser } from "./browser";

const session = startBrowser({ width: 500, height: 700 }, ["--use-angle=swiftshader", "--enable-unsafe-swiftshader"]);
const out = join(resultsDir, "studio3d");

let page: Page;
let errors: string[];
beforeAll(async () => {
  mkdirSync(out, { recursive: true });
  page = await session.newPage();
  errors = collectErrors(page, "failed-requests");
  await page.goto(`${session.address()}/tests/pages/studio3d.html`);
  await page.waitForFunction(() => "studio" in window);
});

/** Decodes a PNG, checks its header size and has Debian's pngcheck read it. */
function checkedPng(base64: string, name: string, width: number, height: number): PNG {
  const bytes = Buffer.from(base64, "base64");
  expect(bytes.readUInt32BE(16), `${name} width`).toBe(width);
  expect(bytes.readUInt32BE(20), `${name} height`).toBe(height);
  const file = join(out, name);
  writeFileSync(file, bytes);
  execFileSync("pngcheck", ["-q", file]);
  return PNG.sync.read(bytes);
}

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
  expect(errors).toEqual([]);
});

describe("the 3D studio in demonstration mode", () => {
  it("creates Studio iPhone, autosaves an edit, renders it and hands the render to the screenshots", async () => {
    const app = await session.newPage();
    await app.setViewportSize({ width: 1480, height: 960 });
    // SwiftShader draws slowly while other work shares the machine.
    app.setDefaultTimeout(90_000);
    await app.route((url) => url.hostname !== "127.0.0.1", (route) => route.fulfill({ status: 204, body: "" }));
    const appErrors = collectErrors(app, "failed-requests");
    await app.goto(`${session.address()}/`);
    await app.getByRole("button", { name: "Continue with Google" }).click();
    await app.locator(".fr-grid").getByText("Habit Garden").click();
    await app.getByRole("navigation", { name: "Project sections" }).getByRole("button", { name: "3D Studio" }).click();
    await app.getByText("No scenes yet").waitFor();
    await app.getByRole("button", { name: "New scene" }).click();
    await app.getByRole("dialog").getByRole("button", { name: "Studio iPhone" }).click();
    await app.getByRole("textbox", { name: "Scene name" }).waitFor();
    expect(await app.getByRole("textbox", { name: "Scene name" }).inputValue()).toBe("Studio iPhone");
    await app.getByText("1290 × 2796 · iPhone 6.9\"").waitFor();

    // The device shows a handle in every mode; Q, W, E and R switch it.
    await app.locator(".studio3d-left").getByRole("button", { name: "iPhone 15", exact: true }).click();
    for (const [key, label] of [["w", "Move"], ["e", "Rotate"], ["r", "Scale"], ["q", "Transform"]] as const) {
      await app.locator(".studio3d-centre").click({ position: { x: 5, y: 5 } });
      await app.keyboard.press(key);
      expect(await app.getByRole("button", { name: label, exact: true }).getAttribute("aria-pressed")).toBe("true");
    }
    await app.getByRole("button", { name: "Neon" }).click();
    await app.locator(".studio3d-save-state").getByText("Saved").waitFor({ timeout: 15_000 });
    await app.getByRole("button", { name: "Render", exact: true }).click();
    const notice = app.getByRole("status").filter({ hasText: "Render saved" });
    await notice.waitFor({ timeout: 90_000 });
    expect(await notice.textContent()).toContain("studio-iphone-2.png");
    await app.screenshot({ path: join(out, "demo-editor.png") });

    const noticePicture = async () =>
      app.evaluate(async () => {
        const img = document.querySelector<HTMLImageElement>('img[alt="Finished 3D render"]')!;
        const bytes = new Uint8Array(await (await fetch(img.src)).arrayBuffer());
        let text = "";
        for (let i = 0; i < bytes.length; i += 0x8000) text += String.fromCharCode(...bytes.subarray(i, i + 0x8000));
        return btoa(text);
      });
    const first = PNG.sync.read(Buffer.from(await noticePicture(), "base64"));
    const loseContext = () =>
      app.evaluate(() => {
        const canvas = document.querySelector<HTMLCanvasElement>(".studio3d-canvas canvas")!;
        (canvas.getContext("webgl2") ?? canvas.getContext("webgl"))!.getExtension("WEBGL_lose_context")!.loseContext();
      });
    const rebuilt = async () => app.waitForFunction(() => {
      const canvas = document.querySelector<HTMLCanvasElement>(".studio3d-canvas canvas");
      return !!canvas && !(canvas.getContext("webgl2") ?? canvas.getContext("webgl"))?.isContextLost();
    });

    // Two losses: the viewport is rebuilt each time. A third within 30 s gives up until "Reload
    // preview". The three come one right after the other, so no render's length decides whether
    // the first still counts.
    await notice.getByRole("button", { name: "Dismiss" }).click();
    for (let i = 0; i < 2; i += 1) {
      await loseContext();
      await rebuilt();
    }
    await loseContext();
    const panel = app.getByRole("alert").filter({ hasText: "3D preview unavailable" });
    await panel.waitFor();
    expect(await panel.textContent()).toContain("The graphics context was lost.");
    await panel.getByRole("button", { name: "Reload preview" }).click();
    await rebuilt();

    // The rebuilt viewport renders the same picture.
    await app.getByRole("button", { name: "Render", exact: true }).click();
    await notice.waitFor({ timeout: 90_000 });
    const again = PNG.sync.read(Buffer.from(await noticePicture(), "base64"));
    expect(pixelmatch(first.data, again.data, undefined, first.width, first.height, { threshold: 0.1 }) / (first.width * first.height)).toBeLessThan(0.01);

    await notice.getByRole("button", { name: "Use in Screenshots" }).click();
    const projectId = await app.evaluate(() => Object.keys(sessionStorage).find((k) => k.startsWith("talvoy:open-assets-tab:")));
    expect(projectId).toBe("talvoy:open-assets-tab:demo-project-1");
    expect(await app.evaluate((k) => sessionStorage.getItem(k), projectId!)).toBe("render");
    expect(appErrors).toEqual([]);
  }, 600_000);
});

const pixel = (png: PNG, x: number, y: number) => Array.from(png.data.subarray((y * png.width + x) * 4, (y * png.width + x) * 4 + 4));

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

describe("looks on the iPhone 15 scene", () => {
  const references = join(__dirname, "references", "studio3d");
  const update = process.env.TALVOY_UPDATE_REFERENCES === "1";
  const looks = ["studio-dark", "studio-light", "mirror", "midnight", "sunset", "pastel", "neon", "spotlight"];
  it.each(looks)("%s matches its reference", async (look) => {
    const { png, small } = await page.evaluate(async (id) => {
      const doc = window.studio.applyLook(window.studio.modelScene("iphone-15"), id);
      const { png } = await window.studio.render(doc, 1290, 2796, false);
      return { png, small: await window.studio.downscale(png, 6) };
    }, look);
    checkedPng(png, `look-${look}.png`, 1290, 2796);
    const actual = PNG.sync.read(Buffer.from(small, "base64"));
    const file = join(references, `look-${look}.png`);
    if (update) {
      mkdirSync(references, { recursive: true });
      writeFileSync(file, PNG.sync.write(actual));
      return;
    }
    const expected = PNG.sync.read(readFileSync(file));
    expect([actual.width, actual.height]).toEqual([expected.width, expected.height]);
    const differing = pixelmatch(actual.data, expected.data, undefined, actual.width, actual.height, { threshold: 0.1 });
    expect(differing / (actual.width * actual.height)).toBeLessThan(0.01);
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
