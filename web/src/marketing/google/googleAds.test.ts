import { describe, expect, it } from "vitest";
import type { MarketingAsset } from "../records";
import {
  campaignUpdate,
  initialGoogleAdsDraft,
  nearestImageFormat,
  shouldReplaceAd,
  syncedRemote,
  validateGoogleAdsForm,
  type GoogleAdsFormDraft,
  type GoogleCampaignRecord,
  type GoogleConnection,
} from "./googleAds";
import type { GoogleAdsCampaignRemote } from "../../native/types/ads";

const asset = (assetId: string): MarketingAsset => ({ assetId, kind: "screenshot", name: `${assetId}.png`, url: `data:,${assetId}` });

const record = (patch: Partial<GoogleCampaignRecord["config"]> = {}, fields: Partial<GoogleCampaignRecord> = {}): GoogleCampaignRecord => ({
  _id: "rec",
  connectionId: "conn",
  currencyCode: "EUR",
  remoteCampaignId: "42",
  appId: "6450000001",
  name: "Northstar – iOS Installs – Test",
  managed: true,
  status: "PAUSED",
  budgetMicros: 10_000_000,
  targetCpaMicros: 2_500_000,
  config: {
    kind: "google_ads",
    campaignResourceName: "customers/1/campaigns/42",
    budgetResourceName: "customers/1/campaignBudgets/7",
    adGroupResourceName: "customers/1/adGroups/8",
    adResourceName: "customers/1/adGroupAds/8~9",
    locationIds: ["2703"],
    languageIds: ["1033"],
    headlines: ["Northstar", "Get Northstar"],
    descriptions: ["Download Northstar on the App Store.", "Available now on iPhone and iPad."],
    ...patch,
  },
  ...fields,
});

describe("the first draft of the Google Ads form", () => {
  it("makes a new campaign from the project name", () => {
    expect(initialGoogleAdsDraft("Northstar")).toEqual({
      name: "Northstar – iOS Installs – Test",
      budget: "10",
      targetCpi: "2",
      locationIds: ["2703"],
      languageIds: ["1033"],
      headlines: ["Northstar", "Get Northstar"],
      descriptions: ["Download Northstar on the App Store.", "Available now on iPhone and iPad."],
      images: [],
    });
  });

  it("cuts a long name's headlines to 30 characters", () => {
    const name = "A".repeat(20) + "B".repeat(20);
    const draft = initialGoogleAdsDraft(name);
    expect(draft.headlines).toEqual([name.slice(0, 30), `Get ${name.slice(0, 26)}`]);
    expect(initialGoogleAdsDraft("x".repeat(300)).name).toHaveLength(200);
    expect(initialGoogleAdsDraft("x".repeat(300)).descriptions[0]).toHaveLength(90);
  });

  it("reads a stored campaign back with its images mapped to the nearest format", () => {
    const draft = initialGoogleAdsDraft(
      "P",
      record({}, { targetCpaMicros: undefined }),
      [
        { localAssetId: "a", remoteAssetResourceName: "r1", name: "a", mimeType: "image/jpeg", width: 1200, height: 628 },
        { localAssetId: "b", remoteAssetResourceName: "r2", name: "b", mimeType: "image/jpeg" },
        { localAssetId: "gone", remoteAssetResourceName: "r3", name: "g", mimeType: "image/jpeg", width: 1, height: 1 },
        { localAssetId: "a", remoteAssetResourceName: "r4", name: "a again", mimeType: "image/jpeg", width: 1200, height: 1500 },
        { remoteAssetResourceName: "r5", name: "no id", mimeType: "image/jpeg" },
      ],
      [asset("a"), asset("b")],
    );
    expect(draft).toMatchObject({ budget: "10", targetCpi: "0", headlines: ["Northstar", "Get Northstar"] });
    expect(draft.images).toEqual([
      { assetId: "a", format: "landscape" },
      { assetId: "b", format: "square" },
    ]);
    expect(initialGoogleAdsDraft("P", record()).targetCpi).toBe("2.50");
  });

  it.each([
    [1200, 628, "landscape"],
    [4000, 3000, "square"],
    [3000, 4000, "portrait"],
    [1000, 1000, "square"],
    [0, 500, "square"],
    [undefined, 500, "square"],
    [1900, 1000, "landscape"],
    [800, 1000, "portrait"],
  ] as const)("the nearest format of %s×%s is %s", (w, h, format) => {
    expect(nearestImageFormat(w, h)).toBe(format);
  });
});

const valid = (patch: Partial<GoogleAdsFormDraft> = {}): GoogleAdsFormDraft => ({ ...initialGoogleAdsDraft("Northstar"), ...patch });

describe("the Google Ads form checks", () => {
  it.each<[string, Partial<GoogleAdsFormDraft>, string | null]>([
    ["a valid form", {}, null],
    ["a short name", { name: " x " }, "Enter a campaign name."],
    ["a zero budget before a missing location", { budget: "0", locationIds: [] }, "Enter a positive daily budget."],
    ["an empty budget", { budget: "" }, "Enter a positive daily budget."],
    ["a bad target", { targetCpi: "abc" }, "Enter a positive target CPI."],
    ["no location", { locationIds: [] }, "Choose at least one location."],
    ["no language", { languageIds: [] }, "Choose at least one language."],
    ["one headline", { headlines: ["One"] }, "Add at least two non-empty headlines."],
    ["a blank headline", { headlines: ["One", "  "] }, "Add at least two non-empty headlines."],
    ["a blank description", { descriptions: ["One", ""] }, "Add at least two non-empty descriptions."],
    ["equal headlines", { headlines: ["Focus", " focus "] }, "Each headline must be different."],
    ["equal descriptions", { descriptions: ["Same", "SAME"] }, "Each description must be different."],
    ["blank headlines before equal descriptions", { headlines: ["A", ""], descriptions: ["x", "x"] }, "Add at least two non-empty headlines."],
  ])("%s", (_, patch, message) => {
    expect(validateGoogleAdsForm(valid(patch))).toBe(message);
  });
});

describe("saving an edited campaign", () => {
  const initial = initialGoogleAdsDraft("P", record(), [{ localAssetId: "a", remoteAssetResourceName: "r", name: "a", mimeType: "image/jpeg", width: 1200, height: 628 }], [asset("a")]);

  it("replaces the ad only when its texts or images changed", () => {
    expect(shouldReplaceAd({ ...initial, budget: "12" }, initial)).toBe(false);
    expect(shouldReplaceAd({ ...initial, descriptions: [initial.descriptions[0]!, "Other"] }, initial)).toBe(true);
    expect(shouldReplaceAd({ ...initial, images: [{ assetId: "a", format: "square" }] }, initial)).toBe(true);
    expect(shouldReplaceAd(initial, null)).toBe(true);
  });

  const connection: GoogleConnection = {
    _id: "conn",
    accountName: "Test",
    currencyCode: "EUR",
    timeZone: "Europe/Bratislava",
    appId: "6450000001",
    config: { kind: "google_ads", customerId: "1234567890", loginCustomerId: "0987654321", testAccount: true },
  };
  const ctx = { operationId: "op", projectId: "p", credentialId: "google_ads:c", appId: "6450000001", connection };

  it.each([
    [{ budgetResourceName: undefined }, "Campaign budget resource is missing. Sync and retry."],
    [{ adGroupResourceName: undefined }, "Campaign ad group is missing. Sync and retry."],
    [{ adResourceName: undefined }, "Campaign creative is missing. Sync and retry."],
  ])("refuses a stored campaign missing %j", (patch, message) => {
    expect(() => campaignUpdate(initial, [], ctx, record(patch), false)).toThrow(message);
  });

  it("refuses a campaign of the other network and sends the stored resources otherwise", () => {
    expect(() => campaignUpdate(initial, [], ctx, { ...record(), config: { kind: "apple_search_ads" } } as never, false)).toThrow("Not a Google Ads campaign");
    expect(campaignUpdate({ ...initial, budget: "12.5" }, [], ctx, record(), false)).toMatchObject({
      customerId: "1234567890",
      loginCustomerId: "0987654321",
      budgetMicros: 12_500_000,
      targetCpaMicros: 2_500_000,
      status: "PAUSED",
      campaignResourceName: "customers/1/campaigns/42",
      budgetResourceName: "customers/1/campaignBudgets/7",
      adGroupResourceName: "customers/1/adGroups/8",
      currentAdResourceName: "customers/1/adGroupAds/8~9",
      replaceAd: false,
      images: [],
    });
  });
});

describe("sync", () => {
  const remote: GoogleAdsCampaignRemote = {
    id: "42",
    resourceName: "customers/1/campaigns/42",
    name: "Renamed there",
    appId: "6450000001",
    status: "ENABLED",
    budgetMicros: 3_000_000,
    targetCpaMicros: 1_000_000,
    managed: false,
    locationIds: ["2840"],
    languageIds: ["1000"],
    headlines: ["Other", "Texts"],
    descriptions: ["Other", "Texts"],
    imageAssets: [],
  };

  it("keeps the stored texts, targeting and resources of a campaign the application manages", () => {
    const kept = syncedRemote(remote, record());
    expect(kept).toMatchObject({
      managed: true,
      name: "Renamed there",
      status: "ENABLED",
      budgetMicros: 3_000_000,
      adGroupResourceName: "customers/1/adGroups/8",
      locationIds: ["2703"],
      headlines: ["Northstar", "Get Northstar"],
    });
  });

  it("stores campaigns made elsewhere as they come", () => {
    expect(syncedRemote(remote, undefined)).toBe(remote);
    expect(syncedRemote(remote, record({}, { managed: false }))).toBe(remote);
  });
});
