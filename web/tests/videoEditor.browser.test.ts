import { execFileSync } from "node:child_process";
import { mkdtempSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { PNG } from "pngjs";
import { afterAll, describe, expect, it } from "vitest";
import type { Page } from "playwright-core";
import { expectAccessible } from "./a11y";
import { collectErrors, resultsDir, startBrowser } from "./browser";
import { scaled } from "./timeScale";

const session = startBrowser({ width: 1400, height: 900 });
const work = mkdtempSync(join(tmpdir(), "talvoy-video-editor-"));
afterAll(() => rmSync(work, { recursive: true, force: true }));

// As every store view names it.
const english = "English (U.S.)";
const german = "German";

async function openEditor(bridge: boolean, frames?: Map<string, Buffer[]>): Promise<{ page: Page; errors: string[] }> {
  const page = await session.newPage();
  const errors = collectErrors(page, "failed-requests");
  // The pages share one profile: no local draft of an earlier test is taken.
  await page.addInitScript(() => localStorage.clear());
  if (frames) {
    await page.exposeFunction("saveVideoFrame", (job: string, base64: string) => {
      if (!frames.has(job)) frames.set(job, []);
      frames.get(job)!.push(Buffer.from(base64, "base64"));
    });
  }
  await page.goto(`${session.address()}/tests/pages/video.html${bridge ? "?bridge=1" : ""}`);
  await page.getByText("Make your first video").waitFor();
  return { page, errors };
}

async function fromMore(page: Page, label: string) {
  await page.getByRole("button", { name: "More" }).click();
  await page.getByRole("menuitem", { name: label }).click();
}

async function choose(page: Page, combobox: string, option: string) {
  await page.getByRole("combobox", { name: combobox, exact: true }).click();
  await page.getByRole("option", { name: option, exact: true }).click();
}

async function setNumber(page: Page, label: string, value: string) {
  const field = page.getByLabel(label, { exact: true });
  await field.fill(value);
  await field.press("Enter");
}

/** Decodes one JPEG frame to RGBA through ffmpeg. */
function pixels(jpeg: Buffer, name: string): PNG {
  const input = join(work, `${name}.jpg`);
  const output = join(work, `${name}.png`);
  writeFileSync(input, jpeg);
  execFileSync("ffmpeg", ["-v", "error", "-y", "-i", input, output]);
  return PNG.sync.read(execFileSync("cat", [output]));
}

/** The box around every pixel that differs clearly between two frames, or null. */
function differingBox(a: PNG, b: PNG): { left: number; top: number; right: number; bottom: number } | null {
  let box: { left: number; top: number; right: number; bottom: number } | null = null;
  for (let y = 0; y < a.height; y++) {
    for (let x = 0; x < a.width; x++) {
      const i = (y * a.width + x) * 4;
      const d = Math.abs(a.data[i]! - b.data[i]!) + Math.abs(a.data[i + 1]! - b.data[i + 1]!) + Math.abs(a.data[i + 2]! - b.data[i + 2]!);
      if (d < 60) continue;
      box = box
        ? { left: Math.min(box.left, x), top: Math.min(box.top, y), right: Math.max(box.right, x), bottom: Math.max(box.bottom, y) }
        : { left: x, top: y, right: x, bottom: y };
    }
  }
  return box;
}

describe("the video editor after a kill", () => {
  it("reopens the video it was on and says the export did not finish, with Export again", async () => {
    const page = await session.newPage();
    const errors = collectErrors(page, "failed-requests");
    await page.goto(`${session.address()}/tests/pages/video.html?bridge=1&hang=1&keep=1`);
    await page.evaluate(() => localStorage.clear());
    await page.reload();
    await page.getByText("Make your first video").waitFor();
    // Two title cards: long enough to export.
    await fromMore(page, "Add title card");
    await fromMore(page, "Add title card");
    await page.getByLabel("Scene 2: Title card").waitFor();
    await page.getByRole("button", { name: "Save" }).click();
    await expect.poll(() => page.getByRole("combobox", { name: "Videos" }).textContent()).toContain("Video 1");
    await page.getByRole("toolbar", { name: "Video editor" }).getByRole("button", { name: "Export video" }).click();
    await page.getByRole("dialog").getByRole("button", { name: "Export video" }).click();
    await expect.poll(() => page.evaluate(() => window.videoTest.calls.some((c) => c.command === "push_creative_frame"))).toBe(true);

    // The window goes mid-export; the page starts again over the same stored writes.
    await page.reload();
    await page.getByText("The export of “Video 1” did not finish. No file was saved.").waitFor();
    await page.getByLabel("Scene 2: Title card").waitFor();
    expect(await page.getByText("Make your first video").count()).toBe(0);
    expect(await page.getByRole("combobox", { name: "Videos" }).textContent()).toContain("Video 1");
    await page.screenshot({ path: join(resultsDir, "video-editor-after-kill.png") });
    await expectAccessible(page, "the video editor after an unfinished export");
    await page.getByRole("button", { name: "Export again" }).click();
    await page.getByRole("dialog").getByRole("button", { name: "Export video" }).waitFor();
    expect(errors).toEqual([]);
    await page.close();
  }, scaled(120_000));
});

describe("video editor", () => {
  it("says that exporting needs the desktop app when no bridge is there", async () => {
    const { page } = await openEditor(false);
    await fromMore(page, "Add title card");
    await fromMore(page, "Add title card");
    await page.getByRole("toolbar", { name: "Video editor" }).getByRole("button", { name: "Export video" }).click();
    await page.getByRole("dialog").getByRole("button", { name: "Export video" }).click();
    await page.getByText("Video export requires the Talvoy desktop app").waitFor();
    await page.close();
  });

  it("builds a Google Play video, autosaves it and exports one MP4 per language through the frame stream", async () => {
    const frames = new Map<string, Buffer[]>();
    const { page, errors } = await openEditor(true, frames);

    await page.getByRole("button", { name: "Add scene" }).first().click();
    await page.getByRole("dialog").getByRole("button", { name: "phone.png" }).click();
    await page.getByLabel("Scene 1: phone.png").waitFor();
    await setNumber(page, "Duration (seconds)", "3");
    await choose(page, "Transition", "Slide");

    await fromMore(page, "Add title card");
    await page.getByLabel("Scene 2: Title card").waitFor();
    await choose(page, "Transition", "Slide");
    await page.getByLabel(english, { exact: true }).fill("Plan your week");
    await choose(page, "Language", german);
    await page.getByLabel(german, { exact: true }).fill("Plane deine Woche");

    // The first autosave of a new video comes 5 s after the last change.
    await page.getByRole("button", { name: "Saved" }).waitFor({ timeout: scaled(30_000) });
    await expect.poll(() => page.getByRole("combobox", { name: "Videos" }).textContent()).toContain("Video 1");
    await page.screenshot({ path: join(resultsDir, "video-editor.png") });
    await expectAccessible(page, "the video editor");

    await page.getByRole("toolbar", { name: "Video editor" }).getByRole("button", { name: "Export video" }).click();
    const dialog = page.getByRole("dialog");
    await dialog.getByRole("checkbox", { name: english }).check();
    await dialog.getByRole("button", { name: "Export video" }).click();
    await page.getByText("Video exported. Upload it to YouTube, then add the link to your Google Play listing.").waitFor({ timeout: scaled(150_000) });
    await page.getByRole("button", { name: "Open Google Play listing" }).waitFor();
    await page.screenshot({ path: join(resultsDir, "video-editor-exported.png") });

    const calls = await page.evaluate(() => window.videoTest.calls.filter((c) => !c.command.startsWith("plugin:")));
    const jobs = [...new Set(calls.filter((c) => c.command === "prepare_creative_video").map((c) => String(c.args.id)))];
    expect(jobs).toHaveLength(2);
    const expected = (id: string, language: string) => [
      "prepare_creative_video " + id,
      "start_creative_stream " + id,
      ...Array.from({ length: 180 }, () => "push_creative_frame " + id),
      "finish_creative_stream " + id,
      `save_creative_video ${id} Video 1-${language}.mp4`,
      "release_creative_video " + id,
    ];
    const seen = calls
      .filter((c) => c.command !== "choose_export_folder")
      .map((c) => [c.command, c.videoId ?? String(c.args.id), c.args.name].filter((p) => p !== undefined).join(" "));
    expect(seen).toEqual([...expected(jobs[0]!, "en-US"), ...expected(jobs[1]!, "de-DE")]);

    for (const [index, job] of jobs.entries()) {
      const file = join(work, `frames-${index}.mjpeg`);
      writeFileSync(file, Buffer.concat(frames.get(job)!));
      const probe = JSON.parse(
        execFileSync("ffprobe", ["-v", "error", "-f", "mjpeg", "-count_frames", "-show_entries", "stream=codec_name,width,height,nb_read_frames", "-of", "json", file], {
          encoding: "utf8",
        }),
      ) as { streams: { codec_name: string; width: number; height: number; nb_read_frames: string }[] };
      expect(probe.streams[0]).toEqual({ codec_name: "mjpeg", width: 1920, height: 1080, nb_read_frames: "180" });
    }

    // The image scene has no text: its frames are the same in both languages. The title card's
    // frames differ only where its text is.
    const [en, de] = jobs.map((job) => frames.get(job)!);
    expect(en![45]!.equals(de![45]!)).toBe(true);
    const box = differingBox(pixels(en![150]!, "en-150"), pixels(de![150]!, "de-150"));
    expect(box).not.toBeNull();
    expect(box!.right - box!.left).toBeLessThan(1920 * 0.9);
    expect(box!.bottom - box!.top).toBeLessThan(1080 * 0.5);
    expect(errors).toEqual([]);
    await page.close();
  });
});
