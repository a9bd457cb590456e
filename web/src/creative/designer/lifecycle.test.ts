import { describe, expect, it } from "vitest";
import { device } from "../starterParts";
import { STORE_DEVICE_TARGET_IDS, targetOrFallback } from "../../shared/design/targets";
import { artboard, design, imageLayer } from "../../shared/design/testFixtures";
import { addableTargets, artCopySources, copySourcesFor, canAddDevice, coverAssetOf, deleteQuestion, reuseSource, reuseVerdict, screenshotCopySources, showsEmptyState, targetsWith, videosWarning } from "./lifecycle";

const frame = (id: string, shot?: string, hidden = false) => ({ ...device("builtin:iphone-frame", id, { x: 0, y: 0, width: 400 }, shot), hidden });

describe("adding a device", () => {
  it("offers the missing store devices by store group until every one is in the project", () => {
    expect(canAddDevice("screenshots", ["iphone-69-portrait"])).toBe(true);
    expect(canAddDevice("screenshots", [...STORE_DEVICE_TARGET_IDS])).toBe(false);
    expect(canAddDevice("splash", ["splash-phone"])).toBe(false);
    const groups = addableTargets(["iphone-69-portrait", "play-phone"], "play");
    expect(groups.map((g) => g.label)).toEqual(["Google Play"]);
    expect(groups[0]!.targets.map((t) => t.id)).not.toContain("play-phone");
    expect(addableTargets(["iphone-69-portrait"]).map((g) => g.label)).toEqual(["App Store", "Google Play", "Desktop"]);
  });

  it("adds to the normalised list, or to the offered defaults when the project has none", () => {
    expect(targetsWith(["play-phone", "splash-phone", "iphone-69-portrait"], [], "ipad-13-portrait")).toEqual(["iphone-69-portrait", "ipad-13-portrait", "play-phone"]);
    expect(targetsWith([], ["iphone-69-portrait", "play-phone"], "mac-16-10")).toEqual(["iphone-69-portrait", "mac-16-10", "play-phone"]);
  });
});

describe("deleting a design", () => {
  it.each([
    ["header", "Headers", 1, "Delete the whole design?", "All 1 screen is deleted. This can't be undone. Exported materials stay in Asset Library."],
    ["search", "Search", 3, "Delete the whole design?", "All 3 screens are deleted. This can't be undone. Exported materials stay in Asset Library."],
    ["feature-graphic", "Feature graphic", 1, "Delete the feature graphic design?", "The one already saved for Google Play stays until you use a new one."],
    ["installer", "Installer", 1, "Delete the installer design?", "You can start a new one any time."],
    ["splash", "Tablet", 1, "Delete the tablet splash design?", "You can start a new one any time."],
    ["screenshots", "Android phone", 4, "Delete Android phone screenshots?", "The 4 Android phone screens are deleted. The store keeps its screenshots until you publish new ones."],
  ] as const)("asks for %s", (variant, label, n, title, text) => {
    expect(deleteQuestion(variant, label, n)).toEqual({ title, text });
  });

  it("warns when videos use the design", () => {
    expect([0, 1, 3].map(videosWarning)).toEqual([
      null,
      "A video uses this design. It will not export without it.",
      "3 videos use this design. They will not export without it.",
    ]);
  });
});

describe("reusing a design in the empty state", () => {
  it("takes the design open before the switch, else the other fixed target, else the copy source", () => {
    expect(reuseSource("screenshots", "play-phone", { target: "iphone-69-portrait" }, "ipad-13-portrait")).toBe("iphone-69-portrait");
    expect(reuseSource("splash", "splash-tablet", null, null)).toBe("splash-phone");
    expect(reuseSource("header", "apple-universal", { target: "apple-header" }, "apple-search")).toBe("apple-search");
    expect(reuseSource("screenshots", "play-phone", null, null)).toBeNull();
  });

  it("lists compatible designed devices as copy sources, the same store group first", () => {
    const designed = [
      { targetId: "play-phone", locale: "en-US" },
      { targetId: "mac-16-10" },
      { targetId: "splash-phone" },
      { targetId: "ipad-13-portrait", locale: "de-DE" },
      { targetId: "iphone-69-portrait" },
    ];
    expect(screenshotCopySources("iphone-dynamic-island-medium", designed)).toEqual([
      { targetId: "ipad-13-portrait", label: 'iPad 13"', locale: "de-DE" },
      { targetId: "iphone-69-portrait", label: "iPhone Dynamic Island (large)" },
      { targetId: "play-phone", label: "Android phone", locale: "en-US" },
    ]);
  });

  it("lists the other art designs closest first, then compatible screenshot designs", () => {
    const designed = [
      { targetId: "apple-search-video" },
      { targetId: "iphone-69-portrait" },
      { targetId: "apple-header-video", locale: "de-DE" },
      { targetId: "apple-search" },
      { targetId: "apple-header" },
      { targetId: "mac-16-10" },
    ];
    const sources = artCopySources("apple-header", designed);
    expect(sources.slice(0, 3)).toEqual([
      { targetId: "apple-header-video", label: "App Store header · Video", locale: "de-DE" },
      { targetId: "apple-search-video", label: "App Store search results · Video" },
      { targetId: "apple-search", label: "App Store search results · Image" },
    ]);
    expect(sources.slice(3).map((s) => s.targetId)).toEqual(screenshotCopySources("apple-header", designed).map((s) => s.targetId));
    expect(sources.some((s) => s.targetId === "iphone-69-portrait")).toBe(false);
    expect(artCopySources("apple-search-video", designed).map((s) => s.targetId).slice(0, 3)).toEqual(["apple-search", "apple-header-video", "apple-header"]);
    expect(copySourcesFor("feature-graphic", "play-feature-graphic", designed)).toEqual([]);
    expect(copySourcesFor("search", "apple-search", designed)[0]).toEqual({ targetId: "apple-search-video", label: "App Store search results · Video" });
  });

  it("refuses a rotated canvas or a missing device frame with its reason", () => {
    const t = targetOrFallback;
    expect(reuseVerdict(t("splash-phone"), t("splash-tablet"))).toEqual({ usable: true });
    expect(reuseVerdict(t("iphone-69-portrait"), t("mac-16-10"))).toEqual({ usable: false, tip: "A iPhone Dynamic Island (large) layout can't be reused here: the canvas is rotated." });
    expect(reuseVerdict(t("iphone-69-portrait"), t("watch-ultra"))).toEqual({ usable: false, tip: "A iPhone Dynamic Island (large) layout can't be reused here: Apple Watch Ultra has no device frame." });
  });
});

describe("the empty state", () => {
  const base = { hasDocument: false, base: "absent" as const, variant: "screenshots" as const, targetId: "iphone-69-portrait", defaultTargetId: "iphone-69-portrait", firstCreationFailed: false };
  it.each([
    ["the default target while its first design is made", {}, false],
    ["the default target once that failed", { firstCreationFailed: true }, true],
    ["another target", { targetId: "ipad-13-portrait" }, true],
    ["header art, whose design is never made by itself", { variant: "header" as const, targetId: "apple-header", defaultTargetId: "apple-header" }, true],
    ["a target whose design is still loading", { targetId: "ipad-13-portrait", base: "loading" as const }, false],
    ["an open document", { targetId: "ipad-13-portrait", hasDocument: true }, false],
  ])("%s", (_, patch, shown) => {
    expect(showsEmptyState({ ...base, ...patch })).toBe(shown);
  });
});

describe("the project cover", () => {
  const targets = ["play-phone", "iphone-69-portrait"];
  it.each([
    ["the first shown screenshot of an included artboard", [artboard("a", "1", [frame("f0", "s-hidden", true), frame("f1", "s1")]), artboard("b", "2", [frame("f2", "s2")])], "s1"],
    ["skipping excluded artboards", [{ ...artboard("a", "1", [frame("f1", "s1")]), excluded: true }, artboard("b", "2", [frame("f2", "s2")])], "s2"],
    ["none when no frame shows a screenshot", [artboard("a", "1", [frame("f1"), imageLayer("i", "pic")])], null],
  ])("is %s", (_, artboards, cover) => {
    expect(coverAssetOf(design(artboards), targets)).toBe(cover);
  });

  it("comes only from the main target's design", () => {
    expect(coverAssetOf(design([artboard("a", "1", [frame("f1", "s1")])], { target: "play-phone" }), targets)).toBeUndefined();
  });
});
