// The 3D studio's test page in Chromium with SwiftShader's WebGL, shared by the studio's browser
// test files: each file opens its own browser, so vitest runs them on several workers.
import { execFileSync } from "node:child_process";
import { mkdirSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import type { Page } from "playwright-core";
import { PNG } from "pngjs";
import { beforeAll, expect } from "vitest";
import { collectErrors, resultsDir, startBrowser, type BrowserSession } from "./browser";

export const out = join(resultsDir, "studio3d");

export function startStudioBrowser(): BrowserSession {
  return startBrowser({ width: 500, height: 700 }, ["--use-angle=swiftshader", "--enable-unsafe-swiftshader"]);
}

export interface StudioPage {
  session: BrowserSession;
  /** Set once the page has loaded, before the file's tests. */
  page: Page;
  /** The page's errors and failed requests so far. */
  errors: string[];
}

/** Opens the studio's test page for the calling file's tests. */
export function openStudioPage(): StudioPage {
  const session = startStudioBrowser();
  const studio = { session } as StudioPage;
  beforeAll(async () => {
    mkdirSync(out, { recursive: true });
    studio.page = await session.newPage();
    studio.errors = collectErrors(studio.page, "failed-requests");
    await studio.page.goto(`${session.address()}/tests/pages/studio3d.html`);
    await studio.page.waitForFunction(() => "studio" in window);
  });
  return studio;
}

/** Decodes a PNG, checks its header size and has Debian's pngcheck read it. */
export function checkedPng(base64: string, name: string, width: number, height: number): PNG {
  const bytes = Buffer.from(base64, "base64");
  expect(bytes.readUInt32BE(16), `${name} width`).toBe(width);
  expect(bytes.readUInt32BE(20), `${name} height`).toBe(height);
  const file = join(out, name);
  writeFileSync(file, bytes);
  execFileSync("pngcheck", ["-q", file]);
  return PNG.sync.read(bytes);
}

export const pixel = (png: PNG, x: number, y: number) => Array.from(png.data.subarray((y * png.width + x) * 4, (y * png.width + x) * 4 + 4));
