import { describe, expect, it } from "vitest";
import type { AssetSpecifications } from "../../shared/sync/syncSource";
import { appleFormatLabel, appleVideoFormats, type AppleFormat } from "./videoSettings";

const f = (width: number, height: number, shortName?: string): AppleFormat => ({
  specId: `${width}x${height}${shortName ?? ""}`,
  width,
  height,
  ...(shortName ? { shortName } : {}),
});

describe("App Store video format labels", () => {
  it.each([
    [f(886, 1920), "iPhone, portrait (886 × 1920)"],
    [f(1920, 886), "iPhone, landscape (1920 × 886)"],
    [f(1080, 1920), 'iPhone 5.5", portrait (1080 × 1920)'],
    [f(1200, 1600), "iPad, portrait (1200 × 1600)"],
    [f(3840, 2160), "Landscape 16:9 (3840 × 2160)"],
    [f(2160, 3840), "Portrait 9:16 (2160 × 3840)"],
    [f(3840, 1646), "Landscape 21:9 (3840 × 1646)"],
    [f(3840, 2560), "Landscape 3:2 (3840 × 2560)"],
    [f(2000, 2000), "Square 1:1 (2000 × 2000)"],
  ])("%o reads %s", (format, label) => {
    expect(appleFormatLabel(format, [format])).toBe(label);
  });

  it("tells formats that read alike apart by their short names", () => {
    const a = f(886, 1920, "IPHONE_67");
    const b = { ...f(886, 1920), specId: "other" };
    expect(appleFormatLabel(a, [a, b])).toBe("iPhone, portrait (886 × 1920) · iphone 67");
    expect(appleFormatLabel(b, [a, b])).toBe("iPhone, portrait (886 × 1920)");
  });
});

it("takes the video specifications mapped to the purpose's placement", () => {
  const specs: AssetSpecifications = {
    placementTypes: [
      {
        placementTypeId: "APP_PREVIEW",
        specMappings: [
          { placementGroupId: "IPHONE", specs: ["v1", "i1"] },
          { placementGroupId: "IPAD", specs: ["v2"] },
        ],
      },
      {
        placementTypeId: "PRODUCT_PAGE_HEADER_ASSET",
        specMappings: [{ placementGroupId: "ALL", specs: ["v3"] }],
      },
    ],
    features: [],
    videoSpecs: [
      { specId: "v1", dimensions: { minWidth: 886, minHeight: 1920 } },
      { specId: "v2", dimensions: { minWidth: 1200, minHeight: 1600 } },
      { specId: "v3", dimensions: { minWidth: 3840, minHeight: 1646 } },
    ],
    imageSpecs: [{ specId: "i1", dimensions: { minWidth: 1, minHeight: 1 } }],
  };
  expect(appleVideoFormats(specs, "preview").map((s) => s.specId)).toEqual(["v1", "v2"]);
  expect(appleVideoFormats(specs, "header").map((s) => [s.width, s.height])).toEqual([[3840, 1646]]);
});
