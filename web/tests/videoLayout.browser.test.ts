import { execFileSync } from "node:child_process";
import { mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { join } from "node:path";
import type { Page } from "playwright-core";
import { expectAccessible } from "./a11y";
import { collectErrors, resultsDir, startBrowser, waitForStillPage } from "./browser";
import { scaled } from "./timeScale";

// The video editor's frame at the default window and at 1280 × 800: the preview fills the stage
// beside the inspector, its transport and the scene strip show without scrolling.

const SIZES = [
  { width: 1480, height: 960 },
  { width: 1280, height: 800 },
] as const;

const folder = mkdtempSync(join(tmpdir(), "talvoy-video-layout-"));
const clip = join(folder, "clip.mp4");
beforeAll(() => {
  execFileSync("ffmpeg", ["-hide_banner", "-loglevel", "error", "-y", "-f", "lavfi", "-i", "testsrc=size=320x240:rate=30:duration=2", "-pix_fmt", "yuv420p", clip]);
});
afterAll(() => rmSync(folder, { recursive: true, force: true }));

type Box = { left: number; top: number; right: number; bottom: number; width: number; height: number };

/** The sample project's Google Play video with an imported clip and a title card. */
async function openVideoWithScenes(page: Page, address: string) {
  await page.route((url) => url.hostname !== "127.0.0.1", (route) => route.fulfill({ status: 204, body: "" }));
  // Each window size has its own browser profile: no project or draft of another test is resumed.
  await page.goto(`${address}/`);
  await page.getByRole("button", { name: "Continue with Google" }).click();
  await page.locator(".fr-grid").getByText("Habit Garden").click();
  await page.getByRole("navigation", { name: "Project sections" }).getByRole("button", { name: "Store Media" }).click();
  await page.getByRole("combobox", { name: "Media type" }).click();
  await page.getByRole("option", { name: "Google Play video" }).click();
  await page.getByText("Make your first video").waitFor();
  await page.getByRole("region", { name: "Scenes" }).getByRole("button", { name: "Add scene" }).click();
  await page.getByRole("dialog").locator("input[type=file]").setInputFiles(clip);
  await page.getByRole("button", { name: "More", exact: true }).click();
  await page.getByRole("menuitem", { name: "Add title card" }).click();
  await page.getByRole("button", { name: "Scene 1: clip.mp4" }).click();
  await page.getByRole("heading", { name: "Scene 1", exact: true }).waitFor();
}

const boxesOf = (page: Page) =>
  page.evaluate(() => {
    const box = (selector: string) => {
      const r = document.querySelector(selector)!.getBoundingClientRect();
      return { left: r.left, top: r.top, right: r.right, bottom: r.bottom, width: r.width, height: r.height };
    };
    const content = document.querySelector("main.fr-content")!;
    return {
      window: { width: innerWidth, height: innerHeight },
      scrolls: content.scrollHeight > content.clientHeight + 1 || document.documentElement.scrollHeight > innerHeight,
      stage: box(".tv-video-stage"),
      room: box(".tv-video-preview"),
      canvas: box("canvas[aria-label='Live preview']"),
      position: box("input[aria-label='Video position']"),
      strip: box("section[aria-label=Scenes]"),
      tiles: [...document.querySelectorAll(".tv-video-scenes > li")].map((li) => li.getBoundingClientRect().bottom),
      inspector: box(".tv-video-side"),
    };
  });

const inWindow = (b: Box, w: { width: number; height: number }) => b.left >= 0 && b.top >= 0 && b.right <= w.width + 0.5 && b.bottom <= w.height + 0.5;

for (const size of SIZES) {
  describe(`the video editor at ${size.width} × ${size.height}`, () => {
    const session = startBrowser(size);

    it("fits the preview into the stage beside the inspector, with its transport and the scene strip in sight", async () => {
      const page = await session.newPage();
      const errors = collectErrors(page, "failed-requests");
      await openVideoWithScenes(page, session.address());
      await waitForStillPage(page);
      await page.screenshot({ path: join(resultsDir, `video-layout-${size.width}x${size.height}.png`) });
      const b = await boxesOf(page);
      expect(b.scrolls, "the section scrolls").toBe(false);
      for (const part of ["canvas", "position", "strip"] as const) expect(inWindow(b[part], b.window), `${part} in the window`).toBe(true);
      expect(Math.max(...b.tiles)).toBeLessThanOrEqual(b.strip.bottom);
      // A tile's name and length read as one line, as the window's own tests read them.
      expect(await page.getByRole("region", { name: "Scenes" }).innerText()).toContain("Scene 1 · 2s");
      // The stage and the inspector stand side by side, the strip at the foot of the stage.
      expect(b.inspector.left).toBeGreaterThanOrEqual(b.stage.right - 0.5);
      expect(b.strip.top).toBeGreaterThanOrEqual(b.stage.bottom - 0.5);
      expect(Math.abs(b.strip.width - b.stage.width)).toBeLessThanOrEqual(1);
      // The picture is centred in its room and fills its width or its height.
      expect(Math.abs((b.canvas.left + b.canvas.right) / 2 - (b.room.left + b.room.right) / 2)).toBeLessThanOrEqual(1);
      expect(Math.abs((b.canvas.top + b.canvas.bottom) / 2 - (b.room.top + b.room.bottom) / 2)).toBeLessThanOrEqual(1);
      expect(Math.min(b.room.width - b.canvas.width, b.room.height - b.canvas.height)).toBeLessThanOrEqual(1.5);
      expect(b.canvas.width / b.canvas.height).toBeCloseTo(1920 / 1080, 1);
      await expectAccessible(page, `the video editor at ${size.width} × ${size.height}`);
      expect(errors).toEqual([]);
      await page.close();
    }, scaled(120_000));
  });
}
