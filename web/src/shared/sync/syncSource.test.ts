import { afterEach, describe, expect, it, vi } from "vitest";
import { client } from "../../native/client";
import { installFakeBridge } from "../../testing/fakeBridge";
import {
  alreadyInLibrary,
  assetErrorTexts,
  assetFitsPlacement,
  assetSpecifications,
  dataList,
  posterTimeCode,
  publishDesign,
  request,
  specAcceptsFile,
  submitForReview,
  validTraffic,
  type CreativeRequest,
  type Resource,
  type Spec,
} from "./syncSource";
import { REF_DATA } from "./testRefData";
import { toAppStoreLocale, toPlayLocale } from "../stores/storeLocales";

const image = (id: string, attributes: Record<string, unknown>): Resource => ({ type: "appAssetLibraryImages", id, attributes });

afterEach(() => {
  delete window.__TALVOY_BRIDGE__;
  vi.restoreAllMocks();
});

describe("data helpers", () => {
  it.each([
    [{ data: null }, 0],
    [{}, 0],
    [{ data: { id: "1" } }, 1],
    [{ data: [{ id: "1" }, { id: "2" }] }, 2],
  ])("dataList(%j) has %i element(s)", (doc, n) => expect(dataList(doc)).toHaveLength(n));

  it.each([
    [0, "00:00:00:00"],
    [65.5, "00:01:05:15"],
    [0.999, "00:00:00:29"],
    [3600, "00:60:00:00"],
  ])("time code of %s s is %s", (t, code) => expect(posterTimeCode(t)).toBe(code));

  it.each([
    [1, true],
    [100, true],
    [0, false],
    [101, false],
    [50.5, false],
  ])("traffic %s is valid: %s", (v, ok) => expect(validTraffic(v)).toBe(ok));
});

describe("spec rules", () => {
  const video = REF_DATA.videoSpecs![0]!;
  const base = { width: 886, height: 1920, size: 1000, mimeType: "video/mp4" };
  it.each<[string, Spec, Partial<typeof base> & { duration?: number }, boolean]>([
    ["a video inside its duration", video, { duration: 20 }, true],
    ["a video without a known duration", video, {}, false],
    ["a video too short", video, { duration: 14.9 }, false],
    ["a spec without a duration and no duration", { ...video, duration: undefined }, {}, true],
    ["a spec whose ISO duration does not parse", { ...video, duration: { min: "15 seconds", max: "PT30S" } }, { duration: 20 }, false],
    ["minutes and fractions", { ...video, duration: { min: "PT0.5M", max: "PT1M0.5S" } }, { duration: 60.5 }, true],
    ["the wrong MIME type", video, { duration: 20, mimeType: "video/quicktime" }, false],
    ["a file too large", video, { duration: 20, size: 500_000_001 }, false],
    ["a ratio off by more than 0.002", { ...video, dimensions: { minWidth: 1, maxWidth: 5000, minHeight: 1, maxHeight: 5000 }, aspectRatio: "9:16" }, { width: 900, height: 1620, duration: 20 }, false],
    ["a ratio within 0.002", { ...video, dimensions: { minWidth: 1, maxWidth: 5000, minHeight: 1, maxHeight: 5000 }, aspectRatio: "9:16" }, { width: 900, height: 1600, duration: 20 }, true],
    ["a ratio with a zero part", { ...video, dimensions: { minWidth: 1, maxWidth: 5000, minHeight: 1, maxHeight: 5000 }, aspectRatio: "0:16" }, { width: 900, height: 1620, duration: 20 }, true],
  ])("%s", (_name, spec, file, accepted) => expect(specAcceptsFile(spec, { ...base, ...file })).toBe(accepted));

  it("fits a library asset by its specId whatever its size, else by its picture size", () => {
    const bySpec = image("a", { specId: "IPHONE_65_PORTRAIT", imageAsset: { width: 10, height: 10 } });
    expect(assetFitsPlacement(REF_DATA, "APP_SCREENSHOT", "IPHONE_65", bySpec)).toBe(true);
    expect(assetFitsPlacement(REF_DATA, "APP_SCREENSHOT", "IPHONE_67", bySpec)).toBe(false);
    const bySize = image("b", { imageAsset: { width: 1290, height: 2796 } });
    expect(assetFitsPlacement(REF_DATA, "APP_SCREENSHOT", "IPHONE_67", bySize)).toBe(true);
    expect(assetFitsPlacement(REF_DATA, "APP_SCREENSHOT", "IPHONE_67", image("c", { previewFrameImage: { width: 1290, height: 0 } }))).toBe(false);
    expect(assetFitsPlacement(null, "APP_SCREENSHOT", "IPHONE_67", bySize)).toBe(false);
    const videoAsset: Resource = { type: "appAssetLibraryVideos", id: "v", attributes: { previewFrameImage: { width: 886, height: 1920 } } };
    expect(assetFitsPlacement(REF_DATA, "APP_SCREENSHOT", "IPHONE_67", videoAsset)).toBe(true);
  });

  it("counts a material as in the library only against a live copy of the same name and size", () => {
    const material = { fileName: "shot.png", size: 2048 };
    expect(alreadyInLibrary(material, [image("1", { fileName: "shot.png", fileSize: 2048, state: "COMPLETE" })])).toBe(true);
    expect(alreadyInLibrary(material, [image("1", { fileName: "shot.png", state: "COMPLETE" })])).toBe(true);
    expect(alreadyInLibrary(material, [image("1", { fileName: "shot.png", fileSize: 2048, state: "FAILED" })])).toBe(false);
    expect(alreadyInLibrary(material, [image("1", { fileName: "shot.png", fileSize: 99, state: "COMPLETE" })])).toBe(false);
    expect(alreadyInLibrary({ size: 2048 }, [image("1", { fileSize: 2048 })])).toBe(false);
  });

  it("gathers an asset's error texts in order, once each", () => {
    const asset = image("1", {
      errors: ["Too large", { description: "Bad colour profile" }],
      assetDeliveryState: { errors: [{ message: "Upload incomplete" }, { code: "IMAGE_TOO_LARGE" }] },
      deliveryState: { errors: "not a list" },
      imageAsset: { errors: ["Too large", ""] },
      failureReason: "Processing failed",
      stateReason: 7,
    });
    expect(assetErrorTexts(asset)).toEqual(["Too large", "Bad colour profile", "Upload incomplete", "IMAGE_TOO_LARGE", "Processing failed"]);
  });
});

/** A bridge that records every creative request and answers by a script. */
function recordingBridge(answer: (input: CreativeRequest) => unknown, uploaded: unknown = { data: { type: "appAssetLibraryImages", id: "new-asset" } }) {
  const seen: CreativeRequest[] = [];
  const bridge = installFakeBridge({
    asc_creative_request: (payload) => {
      const input = (payload as { input: CreativeRequest }).input;
      seen.push(input);
      return answer(input);
    },
    upload_asc_creative: () => uploaded,
  });
  return { seen, bridge, shape: () => seen.map((r) => [r.method ?? "GET", r.resource, r.id ?? null, r.relationship ?? null]) };
}

describe("App Store Connect requests", () => {
  it("refuses outside the desktop app and reads the specifications through the proxy", async () => {
    await expect(request({ credentialId: "asc:k", resource: "apps" })).rejects.toThrow("Open the desktop app to connect to Apple.");
    recordingBridge(() => ({ data: [{ type: "appAssetLibraryRefData", id: "1", attributes: REF_DATA }] }));
    await expect(assetSpecifications("asc:k")).resolves.toEqual(REF_DATA);
    recordingBridge(() => ({ data: [{ id: "1", attributes: { placementTypes: [] } }] }));
    await expect(assetSpecifications("asc:k")).rejects.toThrow("Apple asset specifications are unavailable.");
  });

  const designInput = { projectId: "p1", appId: "123", versionId: "ver-1", locale: "en-US", placementType: "APP_SCREENSHOT", width: 1290, height: 2796, video: false, url: "https://cdn.example/shot.png", fileName: "shot.png", checksum: "ab".repeat(32) };

  function publishScript(placements: Resource[]) {
    return (r: CreativeRequest) => {
      if (r.resource === "appAssetLibraryRefData") return { data: [{ id: "ref", attributes: REF_DATA }] };
      if (r.relationship === "appStoreVersionLocalizations") return { data: [{ type: "appStoreVersionLocalizations", id: "loc-de", attributes: { locale: "de-DE" } }, { type: "appStoreVersionLocalizations", id: "loc-en", attributes: { locale: "en-US" } }] };
      if (r.relationship === "placements") return { data: placements };
      return { data: { type: r.resource, id: "created" } };
    };
  }

  it("publishes a design: replaces the placements of one group limit with one new placement", async () => {
    vi.spyOn(client, "getAscProjectCredential").mockResolvedValue("asc:k");
    const old = (id: string, group: string, type = "APP_SCREENSHOT"): Resource => ({ type: "appAssetLibraryPlacements", id, attributes: { placementType: type, placementGroup: group }, relationships: { image: { data: { type: "appAssetLibraryImages", id: `img-${id}` } } } });
    const { seen, bridge, shape } = recordingBridge(publishScript([old("p1", "IPHONE_67"), old("p2", "IPHONE_65"), old("h1", "DEFAULT_IOS", "PRODUCT_PAGE_HEADER_ASSET")]));
    const result = await publishDesign(designInput);

    expect(result).toEqual({ credentialId: "asc:k", asset: { type: "appAssetLibraryImages", id: "new-asset" } });
    expect(bridge.calls("upload_asc_creative")).toEqual([{ input: { credentialId: "asc:k", appId: "123", url: designInput.url, fileName: "shot.png", checksum: designInput.checksum, category: "CREATIVE_ASSETS", video: false } }]);
    // Both groups qualify by size but share one limit: the two old placements go and one new one comes.
    expect(shape()).toEqual([
      ["GET", "appAssetLibraryRefData", null, null],
      ["GET", "appStoreVersions", "ver-1", "appStoreVersionLocalizations"],
      ["GET", "appStoreVersionLocalizations", "loc-en", "placements"],
      ["DELETE", "appAssetLibraryPlacements", "p1", null],
      ["DELETE", "appAssetLibraryPlacements", "p2", null],
      ["POST", "appAssetLibraryPlacements", null, null],
    ]);
    expect(seen[2]!.query).toEqual({ include: "image,video" });
    expect(seen.at(-1)!.body).toEqual({
      data: {
        type: "appAssetLibraryPlacements",
        attributes: { placementType: "APP_SCREENSHOT", placementGroup: "IPHONE_67" },
        relationships: {
          appStoreVersionLocalization: { data: { type: "appStoreVersionLocalizations", id: "loc-en" } },
          image: { data: { type: "appAssetLibraryImages", id: "new-asset" } },
        },
      },
    });
  });

  it.each([
    [{ placementType: "PRODUCT_PAGE_HEADER_ASSET", width: 1000, height: 1000 }, "Apple wants 3840 × 1646 here. This design is 1000 × 1000."],
    [{ locale: "fr-FR" }, "Add fr-FR to this app version in Stores first."],
  ])("refuses %j with %s", async (change, message) => {
    vi.spyOn(client, "getAscProjectCredential").mockResolvedValue("asc:k");
    recordingBridge(publishScript([]));
    await expect(publishDesign({ ...designInput, ...change })).rejects.toThrow(message);
  });

  // The languages whose codes differ between the stores: a design made from Google Play's rows goes
  // onto the App Store localization of the same language, one made from the App Store's keeps its code,
  // and the stores' tables translate the pair the same way back.
  it.each([
    ["iw-IL", "he"],
    ["es-419", "es-MX"],
    ["zh-CN", "zh-Hans"],
    ["zh-TW", "zh-Hant"],
  ])("publishes a design for Google Play's %s onto the App Store's %s localization", async (play, apple) => {
    vi.spyOn(client, "getAscProjectCredential").mockResolvedValue("asc:k");
    const localizations = { data: [{ type: "appStoreVersionLocalizations", id: "loc-en", attributes: { locale: "en-US" } }, { type: "appStoreVersionLocalizations", id: "loc-x", attributes: { locale: apple } }] };
    for (const locale of [play, apple]) {
      const script = publishScript([]);
      const { seen } = recordingBridge((r) => (r.relationship === "appStoreVersionLocalizations" ? localizations : script(r)));
      await publishDesign({ ...designInput, locale });
      expect(seen.find((r) => r.relationship === "placements")?.id).toBe("loc-x");
    }
    expect(toAppStoreLocale(play)).toBe(apple);
    expect(toPlayLocale(apple)).toBe(play);
  });

  it("refuses without a bound credential and when Apple confirms no upload", async () => {
    const credential = vi.spyOn(client, "getAscProjectCredential").mockResolvedValue(null);
    recordingBridge(publishScript([]), { data: [] });
    await expect(publishDesign(designInput)).rejects.toThrow("Connect this project to App Store Connect first.");
    credential.mockResolvedValue("asc:k");
    await expect(publishDesign(designInput)).rejects.toThrow("Apple did not confirm the upload. Try again.");
  });

  function submissionScript(submissions: Record<string, Resource[]>) {
    return (r: CreativeRequest) => {
      if (r.relationship === "reviewSubmissions") return { data: Object.keys(submissions).map((id) => ({ type: "reviewSubmissions", id })) };
      if (r.relationship === "items") return { data: submissions[r.id!] ?? [] };
      if (r.resource === "reviewSubmissions" && r.method === "POST") return { data: { type: "reviewSubmissions", id: "sub-new" } };
      return { data: null };
    };
  }
  const item = (relationship: string, type: string, id: string): Resource => ({ type: "reviewSubmissionItems", id: `i-${id}`, relationships: { [relationship]: { data: { type, id } } } });

  it("skips a submission holding another item and reuses an empty one", async () => {
    const { seen, shape } = recordingBridge(submissionScript({ "sub-a": [item("appAssetLibraryImage", "appAssetLibraryImages", "other")], "sub-b": [] }));
    await submitForReview("asc:k", "123", { type: "appAssetLibraryImages", id: "img-1" });
    expect(shape()).toEqual([
      ["GET", "apps", "123", "reviewSubmissions"],
      ["GET", "reviewSubmissions", "sub-a", "items"],
      ["GET", "reviewSubmissions", "sub-b", "items"],
      ["POST", "reviewSubmissionItems", null, null],
      ["PATCH", "reviewSubmissions", "sub-b", null],
    ]);
    expect(seen[0]!.query).toEqual({ "filter[state]": "READY_FOR_REVIEW", "filter[platform]": "IOS" });
    expect(seen[1]!.query).toEqual({ include: "appAssetLibraryImage" });
    expect(seen[3]!.body).toEqual({
      data: {
        type: "reviewSubmissionItems",
        relationships: { reviewSubmission: { data: { type: "reviewSubmissions", id: "sub-b" } }, appAssetLibraryImage: { data: { type: "appAssetLibraryImages", id: "img-1" } } },
      },
    });
    expect(seen[4]!.body).toEqual({ data: { type: "reviewSubmissions", id: "sub-b", attributes: { submitted: true } } });
  });

  it("submits an item already alone in an open submission without adding it again, and creates a submission when none is open", async () => {
    const first = recordingBridge(submissionScript({ "sub-a": [item("appStoreVersionExperimentV2", "appStoreVersionExperiments", "exp-1")] }));
    await submitForReview("asc:k", "123", { type: "appStoreVersionExperiments", id: "exp-1" });
    expect(first.shape().map((s) => s[0] + " " + s[1])).toEqual(["GET apps", "GET reviewSubmissions", "PATCH reviewSubmissions"]);

    const second = recordingBridge(submissionScript({}));
    await submitForReview("asc:k", "123", { type: "appCustomProductPageVersions", id: "cpv-1" });
    expect(second.shape()).toEqual([
      ["GET", "apps", "123", "reviewSubmissions"],
      ["POST", "reviewSubmissions", null, null],
      ["POST", "reviewSubmissionItems", null, null],
      ["PATCH", "reviewSubmissions", "sub-new", null],
    ]);
    expect(second.seen[1]!.body).toEqual({ data: { type: "reviewSubmissions", attributes: { platform: "IOS" }, relationships: { app: { data: { type: "apps", id: "123" } } } } });

    await expect(submitForReview("asc:k", "123", { type: "appStoreVersions", id: "v" })).rejects.toThrow("This item cannot be submitted from Creatives.");
  });
});
