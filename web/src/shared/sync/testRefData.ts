import type { AssetSpecifications } from "./syncSource";

/** Reference data shaped like App Store Connect's appAssetLibraryRefData answer. */
export const REF_DATA: AssetSpecifications = {
  placementProfileGroups: [
    { placementProfileGroupId: "DEFAULT_IOS", displayClassId: "DEFAULT", platform: "IOS_APP_STORE" },
    { placementProfileGroupId: "IPHONE_67", displayClassId: "IPHONE_DYNAMIC_ISLAND_67", platform: "IOS_APP_STORE" },
  ],
  placementTypes: [
    { placementTypeId: "PRODUCT_PAGE_HEADER_ASSET", specMappings: [{ placementGroupId: "DEFAULT_IOS", specs: ["HEADER_WIDE"] }] },
    {
      placementTypeId: "APP_SCREENSHOT",
      specMappings: [
        { placementGroupId: "IPHONE_67", specs: ["IPHONE_67_PORTRAIT", "IPHONE_67_PREVIEW"] },
        { placementGroupId: "IPHONE_65", specs: ["IPHONE_65_PORTRAIT"] },
      ],
    },
  ],
  features: [
    {
      featureId: "APP_STORE_VERSIONS",
      placementPolicies: [
        { placementType: "PRODUCT_PAGE_HEADER_ASSET", groupLimits: [{ groupIds: ["DEFAULT_IOS"], maxCount: 1 }] },
        { placementType: "APP_SCREENSHOT", groupLimits: [{ groupIds: ["IPHONE_67", "IPHONE_65"], maxCount: 10 }] },
      ],
    },
  ],
  imageSpecs: [
    { specId: "HEADER_WIDE", dimensions: { minWidth: 3840, maxWidth: 3840, minHeight: 1646, maxHeight: 1646 }, aspectRatio: "3840:1646", maxFileSize: 10_000_000, mimeTypes: ["image/png", "image/jpeg"] },
    { specId: "IPHONE_67_PORTRAIT", dimensions: { minWidth: 1290, maxWidth: 1290, minHeight: 2796, maxHeight: 2796 }, maxFileSize: 10_000_000, mimeTypes: ["image/png"] },
    { specId: "IPHONE_65_PORTRAIT", dimensions: { minWidth: 1242, maxWidth: 1290, minHeight: 2688, maxHeight: 2796 }, maxFileSize: 10_000_000, mimeTypes: ["image/png"] },
  ],
  videoSpecs: [{ specId: "IPHONE_67_PREVIEW", dimensions: { minWidth: 886, maxWidth: 886, minHeight: 1920, maxHeight: 1920 }, maxFileSize: 500_000_000, mimeTypes: ["video/mp4"], duration: { min: "PT15S", max: "PT30S" } }],
};

