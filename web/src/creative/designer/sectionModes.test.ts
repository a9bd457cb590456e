import { describe, expect, it } from "vitest";
import { modeGroups, shownMode } from "./sectionModes";

describe("screenshots section modes", () => {
  it.each([
    [["mac-16-10"], ["Marketing", "Desktop"]],
    [["play-phone"], ["Marketing", "Google Play"]],
    [undefined, ["Marketing", "App Store", "Google Play"]],
  ])("targets %o offer %o", (targets, groups) => {
    expect(modeGroups(targets).map((g) => g.label)).toEqual(groups);
  });

  it.each([
    ["the first offered mode to a Mac-only project", { targets: ["mac-16-10"], remembered: "screenshots" }, "ad-videos"],
    ["a remembered mode that is offered", { targets: ["iphone-69-portrait"], remembered: "header" }, "header"],
    ["a Google Play project remembering the default", { targets: ["play-phone"], remembered: "screenshots" }, "ad-videos"],
    ["a held mode over the remembered one", { targets: ["iphone-69-portrait"], held: "videos", remembered: "header" }, "videos"],
    ["a request for a Google Play device", { targets: ["iphone-69-portrait", "play-phone"], requestedTarget: "play-tablet-10", held: "header", remembered: "header" }, "play-screenshots"],
    ["a request for an Apple device", { targets: undefined, requestedTarget: "ipad-13-portrait", remembered: "feature-graphic" }, "screenshots"],
  ] as const)("shows %s", (_, inputs, mode) => {
    expect(shownMode(inputs)).toBe(mode);
  });
});
