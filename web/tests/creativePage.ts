// The creative drawing test page (tests/pages/creative.html) in the file's headless Chromium,
// and the media fixtures its tests share.
import { execFileSync } from "node:child_process";
import { mkdtempSync, readFileSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import type { Page } from "playwright-core";
import { startBrowser } from "./browser";

/** Starts the file's browser; answers a function that opens the page once its modules are there. */
export function creativePages(): () => Promise<Page> {
  const session = startBrowser({ width: 400, height: 400 });
  return async () => {
    const page = await session.newPage();
    await page.goto(`${session.address()}/tests/pages/creative.html`);
    await page.waitForFunction(() => window.creative !== undefined);
    return page;
  };
}

/** A 64 × 64 WebM recording, one second red then one second blue, as base64. */
export function redThenBlueClip(): string {
  const folder = mkdtempSync(join(tmpdir(), "talvoy-recording-"));
  try {
    const file = join(folder, "clip.webm");
    execFileSync("ffmpeg", [
      "-hide_banner", "-loglevel", "error", "-y",
      "-f", "lavfi", "-i", "color=c=red:s=64x64:d=1:r=30",
      "-f", "lavfi", "-i", "color=c=blue:s=64x64:d=1:r=30",
      "-filter_complex", "concat=n=2:v=1:a=0", "-c:v", "libvpx", "-b:v", "1M", file,
    ]);
    return readFileSync(file).toString("base64");
  } finally {
    rmSync(folder, { recursive: true, force: true });
  }
}
