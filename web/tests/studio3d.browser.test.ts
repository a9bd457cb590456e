import { execFileSync } from "node:child_process";
import { mkdirSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import type { Page } from "playwright-core";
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

    await app.getByRole("button", { name: "Neon" }).click();
    await app.locator(".studio3d-save-state").getByText("Saved").waitFor({ timeout: 15_000 });
    await app.getByRole("button", { name: "Render", exact: true }).click();
    const notice = app.getByRole("status").filter({ hasText: "Render saved" });
    await notice.waitFor({ timeout: 90_000 });
    expect(await notice.textContent()).toContain("studio-iphone-2.png");
    await app.screenshot({ path: join(out, "demo-editor.png") });

    await notice.getByRole("button", { name: "Use in Screenshots" }).click();
    const projectId = await app.evaluate(() => Object.keys(sessionStorage).find((k) => k.startsWith("talvoy:open-assets-tab:")));
    expect(projectId).toBe("talvoy:open-assets-tab:demo-project-1");
    expect(await app.evaluate((k) => sessionStorage.getItem(k), projectId!)).toBe("render");
    expect(appErrors).toEqual([]);
  }, 180_000);
});
