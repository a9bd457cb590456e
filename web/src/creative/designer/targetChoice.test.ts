import { describe, expect, it } from "vitest";
import { belongsHere, currentTarget, offeredTargets } from "./targetChoice";

describe("designer targets", () => {
  it("offers every non-desktop screenshot target to a project without targets", () => {
    const offered = offeredTargets("screenshots", []);
    expect(offered).toContain("play-phone");
    expect(offered).not.toContain("mac-16-10");
    expect(offered).not.toContain("splash-phone");
    expect(currentTarget({ variant: "screenshots", projectTargets: [] })).toBe("iphone-69-portrait");
  });

  it("keeps a project's targets in catalogue order and filters by store", () => {
    expect(offeredTargets("screenshots", ["windows-16-9", "play-phone", "iphone-69-portrait"])).toEqual(["iphone-69-portrait", "windows-16-9", "play-phone"]);
    expect(offeredTargets("screenshots", ["play-phone", "iphone-69-portrait"], false, "play")).toEqual(["play-phone"]);
    expect(currentTarget({ variant: "screenshots", projectTargets: ["windows-16-9"] })).toBe("windows-16-9");
    expect(currentTarget({ variant: "screenshots", projectTargets: ["play-phone", "iphone-69-portrait"], storeFilter: "play", chosen: "iphone-69-portrait" })).toBe("play-phone");
  });

  it.each([
    ["apple-header-video", "header", false, false],
    ["apple-header", "header", true, false],
    ["apple-header-video", "header", true, true],
    ["apple-universal", "search", false, true],
    ["apple-search", "header", false, false],
    ["play-feature-graphic", "feature-graphic", false, true],
    ["splash-phone", "screenshots", false, false],
    ["play-phone", "screenshots", false, true],
  ] as const)("a %s document in the %s variant (motion %s) belongs: %s", (target, variant, motion, expected) => {
    expect(belongsHere(target, variant, motion)).toBe(expected);
  });

  it("opens the open document's target only when it belongs here", () => {
    expect(currentTarget({ variant: "header", documentTarget: "apple-header-video" })).toBe("apple-header");
    expect(currentTarget({ variant: "header", motionMode: true, documentTarget: "apple-header-video" })).toBe("apple-header-video");
    expect(currentTarget({ variant: "screenshots", projectTargets: ["play-phone", "ipad-13-portrait"], documentTarget: "ipad-13-portrait" })).toBe("ipad-13-portrait");
    // Google Play screenshots opened while the iPhone design is still open: the Android design, not the iPhone one.
    const both = ["iphone-69-portrait", "play-phone", "play-tablet-10"];
    expect(currentTarget({ variant: "screenshots", projectTargets: both, storeFilter: "play", documentTarget: "iphone-69-portrait" })).toBe("play-phone");
    expect(currentTarget({ variant: "screenshots", projectTargets: both, storeFilter: "play", documentTarget: "play-tablet-10" })).toBe("play-tablet-10");
    expect(currentTarget({ variant: "screenshots", projectTargets: both, storeFilter: "apple", documentTarget: "play-phone" })).toBe("iphone-69-portrait");
  });
});
