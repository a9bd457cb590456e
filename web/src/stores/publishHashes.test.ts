import { createHash } from "node:crypto";
import { describe, expect, it } from "vitest";
import { designSourceHash, sha256Hex } from "./publishHashes";

const nodeSha = (bytes: Uint8Array | string) => createHash("sha256").update(bytes).digest("hex");

describe("hashes", () => {
  it("sha256Hex equals node:crypto over the same bytes", async () => {
    const bytes = new Uint8Array([0, 1, 2, 250, 255]);
    expect(await sha256Hex(bytes)).toBe(nodeSha(bytes));
    expect(await sha256Hex(new Blob([bytes]))).toBe(nodeSha(bytes));
  });

  it("designSourceHash hashes slot, locale, the design text and the named assets sorted by id", async () => {
    const artboard = { id: "a1", elements: [{ assetId: "b-asset" }, { assetId: "A-asset" }, { src: "Ä-asset" }] };
    const assets = [
      { assetId: "b-asset", url: "https://x/b" },
      { assetId: "unused", url: "https://x/u" },
      { assetId: "Ä-asset", url: "https://x/ae" },
      { assetId: "A-asset", url: "https://x/a" },
    ];
    const design = JSON.stringify(artboard);
    const expected = nodeSha(
      JSON.stringify({
        slot: "APP_IPHONE_67",
        locale: "de-DE",
        design,
        files: [
          ["A-asset", "https://x/a"],
          ["Ä-asset", "https://x/ae"],
          ["b-asset", "https://x/b"],
        ],
      }),
    );
    expect(await designSourceHash({ slot: "APP_IPHONE_67", locale: "de-DE", artboard, assets })).toBe(expected);
    // The asset list's order does not matter.
    expect(await designSourceHash({ slot: "APP_IPHONE_67", locale: "de-DE", artboard, assets: [...assets].reverse() })).toBe(expected);
  });
});
