import { execFileSync } from "node:child_process";
import { mkdtempSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { afterAll, describe, expect, it } from "vitest";
import type { Page } from "playwright-core";
import { collectErrors, resultsDir, startBrowser } from "./browser";

const session = startBrowser({ width: 800, height: 600 });
const scratch = mkdtempSync(join(tmpdir(), "talvoy-campaign-image-"));
afterAll(() => rmSync(scratch, { recursive: true, force: true }));

async function openPage(): Promise<{ page: Page; errors: string[] }> {
  const page = await session.newPage();
  const errors = collectErrors(page, "failed-requests");
  await page.goto(`${session.address()}/tests/pages/marketing.html`);
  await page.waitForFunction(() => window.marketing !== undefined);
  return { page, errors };
}

/**
 * Draws the test picture in the page and answers its blob address: a 4000×3000 board of 40 px
 * black and white squares inside a 100 px red frame, so the fill shows whether it was blurred
 * and the foreground whether the whole picture is there.
 */
function makePicture(page: Page, width = 4000, height = 3000, noise = false): Promise<string> {
  return page.evaluate(
    async ({ width, height, noise }) => {
      const canvas = document.createElement("canvas");
      canvas.width = width;
      canvas.height = height;
      const ctx = canvas.getContext("2d")!;
      if (noise) {
        const pixels = ctx.createImageData(width, height);
        let seed = 7;
        for (let i = 0; i < pixels.data.length; i++) {
          seed = (seed * 1103515245 + 12345) & 0x7fffffff;
          pixels.data[i] = i % 4 === 3 ? 255 : seed & 255;
        }
        ctx.putImageData(pixels, 0, 0);
      } else {
        for (let y = 0; y < height; y += 40) for (let x = 0; x < width; x += 40) {
          ctx.fillStyle = (x + y) % 80 === 0 ? "#000" : "#fff";
          ctx.fillRect(x, y, 40, 40);
        }
        ctx.strokeStyle = "#f00";
        ctx.lineWidth = 200;
        ctx.strokeRect(0, 0, width, height);
      }
      const blob = await new Promise<Blob>((resolve) => canvas.toBlob((b) => resolve(b!), "image/png"));
      return URL.createObjectURL(blob);
    },
    { width, height, noise },
  );
}

interface Measured {
  width: number;
  height: number;
  bytes: number;
  fillSpread: number;
  fillMean: number;
  frame: number[][];
  board: number;
}

/** Decodes the JPEG in the page and measures the fill beside the picture and the picture's edges. */
function measure(page: Page, base64: string): Promise<Measured> {
  return page.evaluate(async (base64) => {
    const image = new Image();
    image.src = `data:image/jpeg;base64,${base64}`;
    await image.decode();
    const canvas = document.createElement("canvas");
    canvas.width = image.naturalWidth;
    canvas.height = image.naturalHeight;
    const ctx = canvas.getContext("2d")!;
    ctx.drawImage(image, 0, 0);
    const at = (x: number, y: number) => Array.from(ctx.getImageData(x, y, 1, 1).data.slice(0, 3));
    const luma = (p: number[]) => 0.299 * p[0]! + 0.587 * p[1]! + 0.114 * p[2]!;
    // The fill: a strip left of the picture, away from its red frame's blur.
    const strip: number[] = [];
    for (let y = 200; y < 430; y += 3) for (let x = 60; x < 150; x += 3) strip.push(luma(at(x, y)));
    const mean = strip.reduce((a, b) => a + b, 0) / strip.length;
    const spread = Math.sqrt(strip.reduce((a, b) => a + (b - mean) ** 2, 0) / strip.length);
    // The picture: 0.92 of the height, so 577.8 × 770.4 px centred; its frame is about 19 px wide.
    const frame = [at(222, 314), at(978, 314), at(600, 32), at(600, 596)];
    const board: number[] = [];
    for (let x = 500; x < 700; x++) board.push(luma(at(x, 314)));
    const boardMean = board.reduce((a, b) => a + b, 0) / board.length;
    const boardSpread = Math.sqrt(board.reduce((a, b) => a + (b - boardMean) ** 2, 0) / board.length);
    return { width: canvas.width, height: canvas.height, bytes: atob(base64).length, fillSpread: spread, fillMean: mean, frame, board: boardSpread };
  }, base64);
}

function probe(base64: string, name: string): { codec_name: string; width: number; height: number } {
  const file = join(scratch, name);
  writeFileSync(file, Buffer.from(base64, "base64"));
  const out = execFileSync("ffprobe", ["-v", "error", "-show_entries", "stream=codec_name,width,height", "-of", "json", file], { encoding: "utf8" });
  return (JSON.parse(out) as { streams: { codec_name: string; width: number; height: number }[] }).streams[0]!;
}

describe("campaign images", () => {
  it.each([
    ["the canvas filter", false],
    ["our own blur", true],
  ])("fits a 4000×3000 picture into 1.91:1 over a blurred, darkened fill with %s", async (_, ownBlur) => {
    const { page, errors } = await openPage();
    expect(await page.evaluate(() => window.marketing.canvasFilterBlurs())).toBe(true);
    const url = await makePicture(page);
    const prepared = await page.evaluate(
      ({ url, ownBlur }) => window.marketing.prepareCampaignImage({ assetId: "a1", kind: "screenshot", name: "Board", url }, "landscape", { ownBlur }),
      { url, ownBlur },
    );
    expect(prepared).toMatchObject({ assetId: "a1", name: "Board 1.91:1", mimeType: "image/jpeg", width: 1200, height: 628 });

    const m = await measure(page, prepared.dataBase64);
    expect([m.width, m.height]).toEqual([1200, 628]);
    expect(m.bytes).toBeLessThanOrEqual(5_242_880);
    expect(probe(prepared.dataBase64, `${ownBlur ? "own" : "filter"}.jpg`)).toEqual({ codec_name: "mjpeg", width: 1200, height: 628 });
    // The board's squares are 13 px in the fill before blurring: blurred, they leave an even grey …
    expect(m.fillSpread).toBeLessThan(6);
    // … darkened below the board's mean of 127.5 by the shade and the fill's opacity.
    expect(m.fillMean).toBeLessThan(115);
    expect(m.fillMean).toBeGreaterThan(60);
    // The picture is whole: its red frame shows on all four sides and its board is sharp.
    for (const [r, g, b] of m.frame) {
      expect(r).toBeGreaterThan(200);
      expect(g! + b!).toBeLessThan(120);
    }
    expect(m.board).toBeGreaterThan(80);

    writeFileSync(join(resultsDir, `campaign-image-${ownBlur ? "own-blur" : "canvas-filter"}.jpg`), Buffer.from(prepared.dataBase64, "base64"));
    expect(errors).toEqual([]);
    await page.close();
  });

  it("walks the quality steps down and names the picture that stays too large", async () => {
    const { page } = await openPage();
    const url = await makePicture(page, 1600, 1600, true);
    const outcome = await page.evaluate(async (url) => {
      const qualities: number[] = [];
      const original = HTMLCanvasElement.prototype.toDataURL;
      HTMLCanvasElement.prototype.toDataURL = function (type?: string, quality?: unknown) {
        if (type === "image/jpeg") qualities.push(Number(quality));
        return original.call(this, type, quality as number);
      };
      try {
        await window.marketing.prepareCampaignImage({ assetId: "n", kind: "screenshot", name: "Noise", url }, "portrait", { maxBytes: 10_000 });
        return { qualities, message: "" };
      } catch (failure) {
        return { qualities, message: (failure as Error).message };
      } finally {
        HTMLCanvasElement.prototype.toDataURL = original;
      }
    }, url);
    expect(outcome).toEqual({ qualities: [0.92, 0.84, 0.76, 0.68, 0.6], message: "Noise could not be exported below the Google Ads 5 MB limit" });
    await page.close();
  });

  it("names a picture that does not load", async () => {
    const { page } = await openPage();
    const message = await page.evaluate(() =>
      window.marketing.prepareCampaignImage({ assetId: "x", kind: "icon", name: "Gone", url: "data:image/png;base64,AAAA" }, "square").then(
        () => "",
        (failure: Error) => failure.message,
      ),
    );
    expect(message).toBe("Could not load a selected campaign image");
    await page.close();
  });
});
