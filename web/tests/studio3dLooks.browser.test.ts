import { mkdirSync, readFileSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import type { Page } from "playwright-core";
import pixelmatch from "pixelmatch";
import { PNG } from "pngjs";
import { beforeAll, describe, expect, it } from "vitest";
import { checkedPng, openStudioPage } from "./studio3dPage";

const studio = openStudioPage();
let page: Page;
beforeAll(() => {
  page = studio.page;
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

it("leaves no page errors", () => {
  expect(studio.errors).toEqual([]);
});
