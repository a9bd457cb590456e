import { describe, expect, it } from "vitest";
import type { AppleAdsOrg } from "../../native/types/ads";
import {
  campaignDraft,
  campaignUpdate,
  checkDialog,
  connectionConfig,
  countriesSummary,
  initialDialogValues,
  preselectOrg,
  servingState,
  type AppleCampaignRecord,
  type AppleConnection,
  type DialogValues,
} from "./appleAds";

const org = (orgId: string, paymentModel?: string): AppleAdsOrg => ({
  orgId,
  orgName: orgId,
  currency: "EUR",
  timeZone: "Europe/Bratislava",
  roleNames: ["API Account Manager"],
  ...(paymentModel ? { paymentModel } : {}),
});

const connection: AppleConnection = {
  _id: "conn",
  accountName: "Org",
  currencyCode: "EUR",
  timeZone: "Europe/Bratislava",
  appId: "6450000001",
  config: { kind: "apple_search_ads", apiVersion: "v5", orgId: "777001", roleNames: [], dailyBudgetCeilingMicros: 20_000_000 },
};

describe("the Apple Ads account", () => {
  it("preselects the first organisation without a payment model, else the first", () => {
    expect(preselectOrg([org("A", "PAYG"), org("B")])).toBe("B");
    expect(preselectOrg([org("A", "PAYG"), org("C", "LOC")])).toBe("A");
    expect(preselectOrg([])).toBe("");
  });

  it("stores the typed daily limit in micros, 20 when left empty", () => {
    expect(connectionConfig(org("A"), "").dailyBudgetCeilingMicros).toBe(20_000_000);
    expect(connectionConfig(org("A", "PAYG"), "35")).toEqual({
      kind: "apple_search_ads",
      apiVersion: "v5",
      orgId: "A",
      roleNames: ["API Account Manager"],
      paymentModel: "PAYG",
      dailyBudgetCeilingMicros: 35_000_000,
    });
    expect("paymentModel" in connectionConfig(org("B"), "1")).toBe(false);
    expect(connectionConfig(org("B"), "0").dailyBudgetCeilingMicros).toBe(1_000_000);
  });
});

describe("a campaign row's serving state", () => {
  it.each([
    [[], {}],
    [["PAUSED_BY_USER"], {}],
    [["PAUSED_BY_USER", "NO_PAYMENT_METHOD_ON_FILE"], { state: { label: "Not running", tone: "amber" }, note: "Why: No payment method." }],
    [["CAMPAIGN_END_DATE_REACHED", "DAILY_CAP_EXHAUSTED"], { state: { label: "Ended", tone: "slate" } }],
    [["TOTAL_BUDGET_EXHAUSTED"], { state: { label: "Budget spent", tone: "slate" } }],
    [["CAMPAIGN_START_DATE_IN_FUTURE"], { state: { label: "Starts later", tone: "slate" } }],
    [
      ["PAUSED_BY_SYSTEM", "APP_NOT_ELIGIBLE", "APP_NOT_PUBLISHED_YET", "AD_GROUP_MISSING", "DAILY_CAP_EXHAUSTED", "SOME_NEW_REASON"],
      {
        state: { label: "Not running", tone: "amber" },
        note: "Why: Paused by Apple, App not eligible, App not published, Missing ad group, Daily budget spent, some new reason.",
      },
    ],
    [["toString"], { state: { label: "Not running", tone: "amber" }, note: "Why: tostring." }],
  ])("%j", (reasons, expected) => {
    expect(servingState(reasons)).toEqual(expected);
  });

  it("names more than three countries by their number, with the list as tooltip", () => {
    expect(countriesSummary(["SK", "CZ", "AT"])).toEqual({ text: "SK, CZ, AT" });
    expect(countriesSummary(["SK", "CZ", "AT", "DE", "US", "GB", "FR"])).toEqual({ text: "7 countries", tooltip: "SK, CZ, AT, DE, US, GB, FR" });
  });
});

const good = (patch: Partial<DialogValues> = {}): DialogValues => ({ ...initialDialogValues("Focus Timer"), ...patch });
const kw = (text: string, bid = "") => ({ text, matchType: "BROAD" as const, bid, status: "ACTIVE" as const });

describe("the campaign dialog", () => {
  it("starts a new campaign from the project name", () => {
    expect(initialDialogValues("Focus Timer")).toEqual({
      name: "Focus Timer – App Store Search",
      budget: "10",
      defaultBid: "1",
      countries: ["SK"],
      placement: "SEARCH_RESULTS",
      autoBidding: false,
      targetCpi: "2",
      keywords: [kw("focus timer")],
      negativeKeywords: [],
    });
  });

  it("reads an edited campaign back, keywords that are not deleted by kind", () => {
    const record: AppleCampaignRecord = {
      _id: "r",
      connectionId: "conn",
      currencyCode: "EUR",
      remoteCampaignId: "55",
      appId: "1",
      name: "Stars",
      managed: true,
      status: "ENABLED",
      budgetMicros: 5_000_000,
      config: {
        kind: "apple_search_ads",
        apiVersion: "v5",
        orgId: "777001",
        adGroupId: "56",
        dailyBudgetAmount: "5",
        defaultBidAmount: "0.5",
        targetCpaAmount: "1.5",
        countriesOrRegions: ["DE", "AT"],
        adChannelType: "DISPLAY",
        supplySources: ["APPSTORE_PRODUCT_PAGES_BROWSE"],
        billingEvent: "IMPRESSIONS",
        biddingStrategy: "MAX_CONVERSIONS",
        servingStateReasons: [],
        keywordCount: 2,
      },
    };
    const values = initialDialogValues("P", record, [
      { kind: "targeting", text: "sky", matchType: "EXACT", bidAmount: "0.7", status: "PAUSED", deleted: false },
      { kind: "targeting", text: "gone", matchType: "BROAD", status: "ACTIVE", deleted: true },
      { kind: "negative", text: "free", matchType: "BROAD", status: "ACTIVE", deleted: false },
    ]);
    expect(values).toMatchObject({ name: "Stars", budget: "5", defaultBid: "0.5", placement: "PRODUCT_PAGES", autoBidding: true, targetCpi: "1.5" });
    expect(values.keywords).toEqual([{ text: "sky", matchType: "EXACT", bid: "0.7", status: "PAUSED" }]);
    expect(values.negativeKeywords).toEqual([kw("free")]);
  });

  const many = (n: number) => Array.from({ length: n }, (_, i) => kw(`k${i}`));
  it.each<[string, Partial<DialogValues>, string | null]>([
    ["a valid form", {}, null],
    ["a one-letter name", { name: " a " }, "Enter a campaign name."],
    ["three decimals", { budget: "10.555" }, "Enter a valid daily budget."],
    ["a comma", { budget: "10,5" }, null],
    ["a budget over the limit", { budget: "25" }, "The daily budget is above the project limit of 20."],
    ["an over-limit budget with a bad bid", { budget: "25", defaultBid: "x" }, "The daily budget is above the project limit of 20."],
    ["a bad default bid", { defaultBid: "1." }, "Enter a valid default bid."],
    ["a zero budget", { budget: "0" }, "Enter a positive daily budget."],
    ["a zero budget with a bad default bid", { budget: "0", defaultBid: "1." }, "Enter a valid default bid."],
    ["a zero default bid", { defaultBid: "0" }, "Enter a positive default bid."],
    ["a bid above the budget", { budget: "2", defaultBid: "3" }, "The default bid cannot exceed the daily budget."],
    ["no country", { countries: [] }, "Choose at least one country."],
    ["a bad target", { autoBidding: true, targetCpi: "two" }, "Enter a valid target cost per install."],
    ["a zero target", { autoBidding: true, targetCpi: "0.00" }, "Enter a positive target cost per install."],
    ["a bad target with manual bids", { targetCpi: "two" }, null],
    ["search results without keywords", { keywords: [] }, "Add at least one keyword for search results."],
    ["Today tab without keywords", { placement: "TODAY_TAB", keywords: [] }, null],
    ["an empty keyword", { keywords: [kw("  ")] }, "Remove empty keywords."],
    ["a long keyword", { keywords: [kw("x".repeat(81))] }, "Keywords can contain at most 80 characters."],
    ["a bad keyword bid", { keywords: [kw("a", "1.234")] }, "Enter valid keyword bids."],
    ["an empty negative keyword", { negativeKeywords: [kw("")] }, "Remove empty keywords."],
    ["500 keywords", { keywords: many(500) }, null],
    ["501 keywords", { keywords: many(501) }, "A campaign can use at most 500 keywords."],
    ["501 negative keywords", { negativeKeywords: many(501) }, "A campaign can use at most 500 keywords."],
  ])("%s", (_, patch, message) => {
    expect(checkDialog(good(patch), 20_000_000)).toBe(message);
  });

  it("has no limit check without a limit", () => {
    expect(checkDialog(good({ budget: "250" }), 0)).toBeNull();
  });
});

describe("the campaign inputs the dialog sends", () => {
  const values = good({
    budget: " 10,5 ",
    defaultBid: "0,75",
    countries: ["SK", "DE"],
    autoBidding: true,
    targetCpi: "2,25",
    keywords: [kw("  focus timer  ", ""), { ...kw("pomodoro", "1,2"), matchType: "EXACT", status: "PAUSED" }],
    negativeKeywords: [kw(" free ", "9")],
  });
  const ctx = { operationId: "op-1", projectId: "p1", credentialId: "apple_ads:c", appId: "6450000001", connection };

  it("creates with normalised amounts, the placement's channel and a keyword bid only where one was typed", () => {
    expect(campaignDraft(values, ctx)).toStrictEqual({
      operationId: "op-1",
      projectId: "p1",
      credentialId: "apple_ads:c",
      orgId: "777001",
      adamId: "6450000001",
      currency: "EUR",
      name: "Focus Timer – App Store Search",
      dailyBudgetAmount: "10.5",
      countriesOrRegions: ["SK", "DE"],
      adChannelType: "SEARCH",
      supplySources: ["APPSTORE_SEARCH_RESULTS"],
      billingEvent: "TAPS",
      biddingStrategy: "MAX_CONVERSIONS",
      targetCpaAmount: "2.25",
      adGroupName: "Default ad group",
      defaultBidAmount: "0.75",
      keywords: [
        { text: "focus timer", matchType: "BROAD", status: "ACTIVE" },
        { text: "pomodoro", matchType: "EXACT", bidAmount: "1.2", status: "PAUSED" },
      ],
      negativeKeywords: [{ text: "free", matchType: "BROAD", status: "ACTIVE" }],
      dailyBudgetCeilingMicros: 20_000_000,
    });
  });

  it("sends manual bidding without a target and display placements with impressions", () => {
    const draft = campaignDraft({ ...values, autoBidding: false, placement: "TODAY_TAB" }, ctx);
    expect(draft).toMatchObject({ biddingStrategy: "MANUAL_CPT", adChannelType: "DISPLAY", supplySources: ["APPSTORE_TODAY_TAB"], billingEvent: "IMPRESSIONS" });
    expect("targetCpaAmount" in draft).toBe(false);
  });

  it("updates with the campaign, its ad group (empty when unknown) and its status", () => {
    const record = { remoteCampaignId: "55", status: "REMOVED", config: { adGroupId: undefined } } as unknown as AppleCampaignRecord;
    const update = campaignUpdate(values, ctx, record);
    expect(update).toMatchObject({ campaignId: "55", adGroupId: "", status: "PAUSED", dailyBudgetAmount: "10.5" });
    expect(campaignUpdate(values, ctx, { ...record, status: "ENABLED", config: { adGroupId: "56" } } as unknown as AppleCampaignRecord)).toMatchObject({
      adGroupId: "56",
      status: "ENABLED",
    });
  });
});
