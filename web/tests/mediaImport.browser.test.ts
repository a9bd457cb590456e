import { execFileSync } from "node:child_process";
import { mkdtempSync, readFileSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { afterAll, describe, expect, it } from "vitest";
import { startBrowser } from "./browser";

const session = startBrowser({ width: 400, height: 400 });
const folder = mkdtempSync(join(tmpdir(), "talvoy-media-"));
afterAll(() => rmSync(folder, { recursive: true, force: true }));

function fixture(name: string, ...args: string[]): string {
  const file = join(folder, name);
  execFileSync("ffmpeg", ["-hide_banner", "-loglevel", "error", "-y", ...args, file]);
  return readFileSync(file).toString("base64");
}

describe("media properties in Chromium", () => {
  it("reads audio as 0 × 0 with its length, pictures with length 0, and refuses what it cannot decode", async () => {
    const mp3 = fixture("tone.mp3", "-f", "lavfi", "-i", "sine=frequency=440:duration=2");
    const png = fixture("still.png", "-f", "lavfi", "-i", "color=c=red:s=64x48", "-frames:v", "1");
    const page = await session.newPage();
    await page.goto(`${session.address()}/tests/pages/creative.html`);
    await page.waitForFunction(() => window.creative !== undefined);
    const result = await page.evaluate(
      async ({ mp3, png }) => {
        const blob = (b64: string, type: string) => new Blob([Uint8Array.from(atob(b64), (c) => c.charCodeAt(0))], { type });
        const read = window.creative.readMediaProperties;
        const broken = await read(new Blob([new Uint8Array(64)], { type: "video/mp4" })).catch((e: Error) => e.message);
        return { audio: await read(blob(mp3, "audio/mpeg")), picture: await read(blob(png, "image/png")), broken };
      },
      { mp3, png },
    );
    expect(result.audio.width).toBe(0);
    expect(result.audio.height).toBe(0);
    expect(result.audio.duration).toBeGreaterThan(1.9);
    expect(result.audio.duration).toBeLessThan(2.2);
    expect(result.picture).toEqual({ width: 64, height: 48, duration: 0 });
    expect(result.broken).toBe("This media format cannot be read. Use MP4, MOV, PNG, JPEG, MP3 or M4A.");
    await page.close();
  });

  it("loads an SVG picture for a scene at its own size, as other pictures", async () => {
    const page = await session.newPage();
    await page.goto(`${session.address()}/tests/pages/creative.html`);
    await page.waitForFunction(() => window.creative !== undefined);
    const size = await page.evaluate(async () => {
      const svg = `<svg xmlns="http://www.w3.org/2000/svg" width="120" height="80"><rect width="120" height="80" fill="#14532d"/></svg>`;
      const bitmap = await window.creative.loadPicture(`data:image/svg+xml;base64,${btoa(svg)}`);
      return [bitmap.width, bitmap.height];
    });
    expect(size).toEqual([120, 80]);
    await page.close();
  });
});
