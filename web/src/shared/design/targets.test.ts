import { describe, expect, it } from "vitest";
import {
  canAddArtboard,
  compatibleTargets,
  designLimit,
  findTarget,
  platformMix,
  primaryTarget,
  safeArea,
  storeGroupOf,
  targetOrFallback,
  unpublishableSlotMessage,
} from "./targets";

const target = (id: string) => targetOrFallback(id);

describe("design targets", () => {
  it("finds nothing for an unknown id and falls back to the large iPhone", () => {
    expect(findTarget("nope")).toBeUndefined();
    const fallback = targetOrFallback("nope");
    expect([fallback.id, fallback.width, fallback.height]).toEqual(["iphone-69-portrait", 1290, 2796]);
  });

  it.each([
    ["play-phone", 20, 8],
    ["apple-header", 10, 1],
    ["splash-phone", 1, 1],
    ["iphone-69-portrait", 20, 10],
  ])("design limit of %s is %i (store limit %i)", (id, limit, max) => {
    expect(designLimit(target(id))).toBe(limit);
    expect(target(id).maxScreenshots).toBe(max);
  });

  it("counts only artboards in use against the store limit", () => {
    const phone = target("play-phone");
    const boards = Array.from({ length: 8 }, () => ({}));
    expect(canAddArtboard(phone, boards)).toBe(false);
    expect(canAddArtboard(phone, [...boards.slice(1), { excluded: true }])).toBe(true);
  });

  it.each([
    [["mac-16-10", "iphone-69-portrait"], "both"],
    [["mac-16-10", "windows-16-9"], "desktop"],
    [[], "mobile"],
    [undefined, "mobile"],
  ] as const)("platform mix of %j is %s", (ids, mix) => {
    expect(platformMix(ids)).toBe(mix);
  });

  it("picks the primary target in a fixed order of preference", () => {
    expect(primaryTarget(["mac-16-10", "play-phone"])).toBe("play-phone");
    expect(primaryTarget(["watch-ultra"])).toBe("iphone-69-portrait");
    expect(primaryTarget()).toBe("iphone-69-portrait");
  });

  it("puts desktops in their own store group", () => {
    expect(storeGroupOf(target("windows-16-9"))).toBe("desktop");
    expect(storeGroupOf(target("mac-installer"))).toBe("desktop");
    expect(storeGroupOf(target("play-wear"))).toBe("play");
    expect(storeGroupOf(target("apple-tv"))).toBe("apple");
  });

  it("scales the safe area; a video target uses its still partner's", () => {
    const full = safeArea("apple-search", 3840, 2560);
    const half = safeArea("apple-search-video", 1920, 1280);
    expect(full).toEqual({ x: 836, y: 765, width: 2168, height: 1030 });
    expect(half).toEqual({ x: 418, y: 382.5, width: 1084, height: 515 });
    expect(safeArea("play-phone", 1080, 1920)).toBeUndefined();
  });

  it("names the stored slots Apple does not publish when asked to publish them", () => {
    expect(unpublishableSlotMessage(target("iphone-duo-inner-portrait"))).toBe(
      "App Store Connect has no screenshot slot for iPhone Duo inner (portrait) yet. Export the images instead.",
    );
    expect(unpublishableSlotMessage(target("iphone-69-portrait"))).toBeUndefined();
  });

  it.each([
    ["mac-16-10", "windows-16-9", true],
    ["iphone-69-portrait", "play-wear", false],
    ["iphone-69-portrait", "play-phone", true],
    ["apple-header", "iphone-69-portrait", false],
  ])("%s and %s compatible: %s", (a, b, ok) => {
    expect(compatibleTargets(target(a), target(b))).toBe(ok);
  });
});
