import { describe, expect, it } from "vitest";
import { artboard } from "../../shared/design/testFixtures";
import { screenshotFileNames } from "./output";

describe("screenshot file names", () => {
  const boards = [artboard("a1", "Intro"), { ...artboard("a2", "Old"), excluded: true }, artboard("a3", "Plans/2026"), artboard("a4", "v2.")];

  it.each([
    // The whole name is cleaned, extension included: "v2." leaves no run of dots.
    ["the included artboards by place", [], "png", ["Demo-1-Intro.png", "Demo-2-Plans-2026.png", "Demo-3-v2.png"]],
    ["checked artboards, a skipped one as a spare", ["a2", "a3"], "jpeg", ["Demo-spare-2-Old.jpg", "Demo-2-Plans-2026.jpg"]],
  ] as const)("names %s", (_, checked, format, names) => {
    expect(screenshotFileNames("Demo", boards, checked, format).map((f) => f.name)).toEqual(names);
  });
});
