import { describe, expect, it } from "vitest";
import type { Element } from "../../../shared/design/schema";
import { artboard, design, frameLayer } from "../../../shared/design/testFixtures";
import { assignScreenshot, batchDeletion, measureForUpload, moreActions, pastedName, primaryAction, runLimited, singleDeletion, tileSelection, uploadBatchProblem, usageLine, type EditorAsset } from "./assetRules";
import { clickSelection } from "./LayersPanel";
import { storeGroups, storeKindOf } from "./storeImages";

const file = (name: string, type: string, size = 10) => ({ name, type, size });

describe("asset uploads", () => {
  it("stops a batch at its first wrong type or oversized file", () => {
    expect(uploadBatchProblem([file("a.png", "image/png"), file("big.png", "image/png", 31 * 1024 * 1024), file("b.gif", "image/gif")])).toBe(
      "big.png: the 30 MB upload limit was exceeded.",
    );
    expect(uploadBatchProblem([file("b.gif", "image/gif")])).toBe("b.gif: use a PNG, JPEG, WebP, or SVG image.");
    expect(uploadBatchProblem([file("c.svg", "image/svg+xml", 30 * 1024 * 1024)])).toBeNull();
  });

  it.each([
    ["an SVG without a size", "s.svg", "image/svg+xml", { width: 0, height: 0 }, "s.svg: SVG needs a width, height, or viewBox."],
    ["a picture without a size", "p.png", "image/png", { width: 0, height: 5 }, "p.png: invalid image dimensions."],
    ["a picture too wide", "w.png", "image/png", { width: 9000, height: 10 }, "w.png: this image is too large. Use one up to 8192 px per side and 40 megapixels."],
    ["a picture of too many pixels", "m.png", "image/png", { width: 8000, height: 6000 }, "m.png: this image is too large. Use one up to 8192 px per side and 40 megapixels."],
  ])("refuses %s", async (_, name, type, size, message) => {
    await expect(measureForUpload(new File(["x"], name, { type }), async () => size)).rejects.toThrow(message);
  });

  it("names pasted files and runs at most three uploads at a time", async () => {
    expect(pastedName(2, "image/svg+xml")).toBe("pasted-2.svg");
    expect(pastedName(1, "")).toBe("pasted-1.png");
    let running = 0;
    let most = 0;
    const order: number[] = [];
    const gates: (() => void)[] = [];
    const done = runLimited([0, 1, 2, 3, 4], 3, async (i) => {
      order.push(i);
      most = Math.max(most, ++running);
      await new Promise<void>((resolve) => gates.push(resolve));
      running--;
    });
    while (order.length < 5) {
      await Promise.resolve();
      gates.shift()?.();
      await new Promise((r) => setTimeout(r, 0));
    }
    gates.forEach((g) => g());
    await done;
    expect(order).toEqual([0, 1, 2, 3, 4]);
    expect(most).toBe(3);
  });
});

describe("asset tiles", () => {
  const shot: EditorAsset = { assetId: "a", kind: "screenshot" };
  it.each([
    ["a missing file", { ...shot, missing: true }, { mockupSelected: true, targetHasFrame: true, artboardFits: true }, "Replace file"],
    ["a screenshot with a mockup selected", shot, { mockupSelected: true, targetHasFrame: true, artboardFits: true }, "Use in selected mockup"],
    ["a screenshot on a framed target", shot, { mockupSelected: false, targetHasFrame: true, artboardFits: true }, "Add in a new mockup"],
    ["a screenshot without frames", shot, { mockupSelected: false, targetHasFrame: false, artboardFits: true }, "Add to canvas"],
    ["a render while artboards fit", { ...shot, kind: "render" }, { mockupSelected: false, targetHasFrame: true, artboardFits: true }, "Add as new screenshot"],
    ["a render at the limit", { ...shot, kind: "render" }, { mockupSelected: false, targetHasFrame: true, artboardFits: false }, "Use on this screenshot"],
  ] as const)("%s: %s", (_, asset, context, expected) => {
    expect(primaryAction(asset as EditorAsset, context)).toBe(expected);
  });

  it("lists a tile's More menu after its primary action", () => {
    const context = { mockupSelected: false, targetHasFrame: true, artboardFits: true, imageSelected: true };
    expect(moreActions(shot, context, 0, false)).toEqual(["Add in a new mockup", "Add as image", "Replace selected", "Delete"]);
    expect(moreActions({ ...shot, kind: "render", sourceThreeSceneId: "s1" }, { ...context, imageSelected: false }, 0, false)).toEqual([
      "Add as new screenshot",
      "Use on this screenshot",
      "Edit 3D source",
      "Delete",
    ]);
    expect(moreActions(shot, context, 3, true)).toEqual(["Delete 3 assets"]);
    expect(moreActions(shot, context, 3, false)[0]).toBe("Add in a new mockup");
    const stored = { ...shot, kind: "image" as const, url: "https://assets.example/a.png" };
    expect(moreActions(stored, context, 0, false)).toEqual(["Add to canvas", "Replace selected", "Edit with AI", "Delete"]);
    expect(moreActions({ ...stored, missing: true }, context, 0, false)).toEqual(["Replace file", "Replace selected", "Delete"]);
  });

  it("describes uses and selects ranges of tiles", () => {
    expect(usageLine([])).toEqual({ text: "Not used" });
    expect(usageLine([{ place: "shelf", label: "Shelf" }])).toEqual({ text: "Used: Shelf" });
    expect(usageLine([{ place: "shelf", label: "Shelf" }, { place: "feature", label: "Feature graphic" }])).toEqual({ text: "Used in 2 places", tooltip: "Shelf\nFeature graphic" });
    expect(clickSelection(["d", "c", "b", "a"], ["c"], "a", "c", { toggle: false, range: true })).toEqual(["c", "b", "a"]);
    expect(clickSelection(["d", "c"], ["c"], "c", null, { toggle: true, range: false })).toEqual([]);
    // In the assets panel Shift adds the range to what was already selected.
    expect(tileSelection(["e", "d", "c", "b", "a"], ["e", "c"], "a", "c", { toggle: false, range: true })).toEqual(["e", "c", "b", "a"]);
  });
});

describe("asset deletion", () => {
  const asset: EditorAsset = { assetId: "a", kind: "image", fileName: "logo.png" };
  it("refuses a file a video or the website uses", () => {
    expect(singleDeletion(asset, [{ place: "website", label: "Website" }, { place: "video", label: "Video · Intro" }], 0)).toEqual({ refused: "A video uses this file. Remove it from the video first." });
    expect(singleDeletion(asset, [{ place: "website", label: "Website" }], 0)).toEqual({ refused: "Your website shows this image. Remove it there first." });
  });

  it("names the uses or the layers that go blank", () => {
    expect(singleDeletion(asset, [{ place: "shelf", label: "Shelf" }, { place: "feature", label: "Feature graphic" }], 2)).toEqual({
      title: "Delete “logo.png”?",
      message: "It is used in Shelf, Feature graphic, which will show a blank image. This cannot be undone.",
    });
    expect(singleDeletion({ ...asset, fileName: "" }, [], 1)).toEqual({ title: "Delete “this asset”?", message: "It is used by 1 layer, which will go blank. This cannot be undone." });
    expect(batchDeletion(3, 2).message).toBe("2 of them are in use and will show a blank image. This cannot be undone.");
    expect(batchDeletion(3, 0).message).toBe("This cannot be undone.");
  });
});

describe("screenshots in mockups", () => {
  const frame = (id: string, name: string): Element => frameLayer(id, { name, transform: { x: 0, y: 0, width: 10, height: 20, rotation: 0, opacity: 1 } });

  it("gives every frame named “across screens” the screenshot, on every artboard", () => {
    const doc = design([
      artboard("a1", "One", [frame("f1", "iPhone across screens"), frame("f2", "iPhone")]),
      artboard("a2", "Two", [frame("f3", "iPhone across screens")]),
      artboard("a3", "Three", [frame("f4", "iPhone")]),
    ]);
    const next = assignScreenshot(doc, "f1", "shot");
    const shots = next.artboards.map((a) => a.elements.map((e) => (e.type === "deviceFrame" ? (e.screenshotAssetId ?? null) : null)));
    expect(shots).toEqual([["shot", null], ["shot"], [null]]);
    expect(next.artboards.map((a) => a.revision)).toEqual([1, 1, 0]);
    const single = assignScreenshot(doc, "f2", "shot");
    expect(single.artboards[0]!.elements.map((e) => (e.type === "deviceFrame" ? e.screenshotAssetId : undefined))).toEqual([undefined, "shot"]);
  });
});

describe("store images", () => {
  it("groups pulled images per store and language in store order, leaving out uploads and images without a URL", () => {
    const groups = storeGroups([
      { assetId: "b", kind: "screenshot", origin: "asc", locale: "en-US", order: 2, url: "u" },
      { assetId: "a", kind: "screenshot", origin: "asc", locale: "en-US", order: 1, url: "u" },
      { assetId: "p", kind: "image", origin: "play", locale: "xx-YY", order: 0, url: "u" },
      { assetId: "n", kind: "image", origin: "play", locale: "xx-YY", order: 0 },
      { assetId: "u", kind: "image", url: "u" },
    ]);
    expect(groups.map((g) => [g.title.split(" · ")[0], g.images.map((i) => i.assetId)])).toEqual([
      ["Google Play", ["p"]],
      ["App Store", ["a", "b"]],
    ]);
    expect(groups[0]!.title).toBe("Google Play · xx-YY");
    expect(storeKindOf({ assetId: "x", kind: "image" })).toBe("image");
  });
});
