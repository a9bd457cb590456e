// Our own blur of a campaign image's fill against the canvas filter's, on the same fill, in one
// Chromium: `npx vitest bench --run --project browser tests/blur.bench.ts` prints the ratio.
import { bench, describe } from "vitest";
import type { Page } from "playwright-core";
import { startBrowser } from "./browser";

const session = startBrowser({ width: 800, height: 600 });
let page: Page | undefined;

async function ready(): Promise<Page> {
  if (page) return page;
  page = await session.newPage();
  await page.goto(`${session.address()}/tests/pages/marketing.html`);
  await page.waitForFunction(() => window.marketing !== undefined);
  // The fill of a 1.91:1 image: a 4000×3000 picture scaled to cover 1328×756.
  await page.evaluate(async () => {
    const source = document.createElement("canvas");
    source.width = 4000;
    source.height = 3000;
    const ctx = source.getContext("2d")!;
    for (let y = 0; y < 3000; y += 40) for (let x = 0; x < 4000; x += 40) {
      ctx.fillStyle = `hsl(${(x + y) % 360} 70% 50%)`;
      ctx.fillRect(x, y, 40, 40);
    }
    (window as unknown as { fillSource: HTMLCanvasElement }).fillSource = source;
  });
  return page;
}

function blurOnce(p: Page, ownBlur: boolean) {
  return p.evaluate((ownBlur) => {
    const source = (window as unknown as { fillSource: HTMLCanvasElement }).fillSource;
    const canvas = document.createElement("canvas");
    canvas.width = 1200;
    canvas.height = 628;
    const ctx = canvas.getContext("2d")!;
    const cover = Math.max(1328 / 4000, 756 / 3000);
    const [w, h] = [4000 * cover, 3000 * cover];
    window.marketing.drawBlurredFill(ctx, (c) => c.drawImage(source, (1200 - w) / 2, (628 - h) / 2, w, h), 1200, 628, !ownBlur);
    // Reading a pixel waits for the drawing to finish.
    return ctx.getImageData(600, 314, 1, 1).data[0];
  }, ownBlur);
}

describe("blurring a campaign image's fill", () => {
  bench("canvas filter", async () => {
    await blurOnce(await ready(), false);
  }, { iterations: 20, warmupIterations: 3 });

  bench("our own blur", async () => {
    await blurOnce(await ready(), true);
  }, { iterations: 20, warmupIterations: 3 });
});
