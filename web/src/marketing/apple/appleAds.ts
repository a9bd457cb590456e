// The rules of the Apple Ads view and its campaign dialog: placements, countries, serving reasons,
// the dialog's first values and checks, and the records sent to the native side and the backend.
import type * as T from "../../native/types/ads";
import { exactMicros, formatMoney, limitText } from "../format";
import type { AdCampaignRecord, AdConnection, AppleAdsCampaignConfig, AppleAdsConnectionConfig, StoredKeyword } from "../records";

export type AppleConnection = AdConnection<AppleAdsConnectionConfig>;
export type AppleCampaignRecord = AdCampaignRecord<AppleAdsCampaignConfig>;

export type Placement = "SEARCH_RESULTS" | "SEARCH_TAB" | "TODAY_TAB" | "PRODUCT_PAGES";

export const PLACEMENTS: Record<Placement, { label: string; adChannelType: string; supplySources: string[]; billingEvent: string }> = {
  SEARCH_RESULTS: { label: "Search results", adChannelType: "SEARCH", supplySources: ["APPSTORE_SEARCH_RESULTS"], billingEvent: "TAPS" },
  SEARCH_TAB: { label: "Search tab", adChannelType: "DISPLAY", supplySources: ["APPSTORE_SEARCH_TAB"], billingEvent: "IMPRESSIONS" },
  TODAY_TAB: { label: "Today tab", adChannelType: "DISPLAY", supplySources: ["APPSTORE_TODAY_TAB"], billingEvent: "IMPRESSIONS" },
  PRODUCT_PAGES: { label: "Product pages", adChannelType: "DISPLAY", supplySources: ["APPSTORE_PRODUCT_PAGES_BROWSE"], billingEvent: "IMPRESSIONS" },
};

export const COUNTRIES: readonly { id: string; label: string }[] = [
  { id: "SK", label: "Slovakia" },
  { id: "CZ", label: "Czechia" },
  { id: "AT", label: "Austria" },
  { id: "DE", label: "Germany" },
  { id: "US", label: "United States" },
  { id: "GB", label: "United Kingdom" },
  { id: "FR", label: "France" },
  { id: "IT", label: "Italy" },
  { id: "ES", label: "Spain" },
  { id: "PL", label: "Poland" },
  { id: "NL", label: "Netherlands" },
  { id: "CA", label: "Canada" },
];

/** A stored campaign's placement, read back from its supply sources. */
export function placementFromSources(sources: readonly string[]): Placement {
  if (sources.includes("APPSTORE_SEARCH_RESULTS")) return "SEARCH_RESULTS";
  if (sources.includes("APPSTORE_SEARCH_TAB")) return "SEARCH_TAB";
  if (sources.includes("APPSTORE_PRODUCT_PAGES_BROWSE")) return "PRODUCT_PAGES";
  return "TODAY_TAB";
}

/** The label of the placement the supply sources name; "Search results" when none does. */
export function placementLabel(sources: readonly string[]): string {
  const found = (Object.values(PLACEMENTS) as (typeof PLACEMENTS)[Placement][]).find((p) => sources.includes(p.supplySources[0]!));
  return found?.label ?? PLACEMENTS.SEARCH_RESULTS.label;
}

const REASON_LABELS: Record<string, string> = {
  NO_PAYMENT_METHOD_ON_FILE: "No payment method",
  PAUSED_BY_USER: "Paused",
  PAUSED_BY_SYSTEM: "Paused by Apple",
  CAMPAIGN_START_DATE_IN_FUTURE: "Starts later",
  CAMPAIGN_END_DATE_REACHED: "Ended",
  TOTAL_BUDGET_EXHAUSTED: "Budget spent",
  DAILY_CAP_EXHAUSTED: "Daily budget spent",
  APP_NOT_ELIGIBLE: "App not eligible",
  APP_NOT_PUBLISHED_YET: "App not published",
  AD_GROUP_MISSING: "Missing ad group",
};

export function reasonLabel(reason: string): string {
  return Object.hasOwn(REASON_LABELS, reason) ? REASON_LABELS[reason]! : reason.replace(/_/g, " ").toLowerCase();
}

const QUIET_REASONS = new Set(["CAMPAIGN_END_DATE_REACHED", "TOTAL_BUDGET_EXHAUSTED", "CAMPAIGN_START_DATE_IN_FUTURE"]);

/** The row's state badge and note from the serving reasons; none when only the user paused it. */
export function servingState(reasons: readonly string[]): { state?: { label: string; tone: "slate" | "amber" }; note?: string } {
  const left = reasons.filter((r) => r !== "PAUSED_BY_USER");
  const first = left[0];
  if (first === undefined) return {};
  if (QUIET_REASONS.has(first)) return { state: { label: reasonLabel(first), tone: "slate" } };
  return { state: { label: "Not running", tone: "amber" }, note: `Why: ${left.map(reasonLabel).join(", ")}.` };
}

/** The codes joined by ", ", or "<n> countries" with the full list as tooltip when more than three. */
export function countriesSummary(codes: readonly string[]): { text: string; tooltip?: string } {
  const all = codes.join(", ");
  return codes.length > 3 ? { text: `${codes.length} countries`, tooltip: all } : { text: all };
}

export function hasPaymentModel(model: string | undefined): boolean {
  return Boolean(model);
}

/** "<budget>/day · <countries> · <placement>", then " · <n> keywords" when there are any. */
export function campaignSubtitle(record: AppleCampaignRecord, currency: string): { text: string; tooltip?: string } {
  const c = record.config;
  const countries = countriesSummary(c.countriesOrRegions);
  const parts = [`${formatMoney(exactMicros(c.dailyBudgetAmount), currency)}/day`, countries.text, placementLabel(c.supplySources)];
  const keywords = c.keywordCount > 0 ? ` · ${c.keywordCount} keywords` : "";
  return { text: parts.join(" · ") + keywords, tooltip: countries.tooltip };
}

/** The organisation to preselect: the first without a payment model, else the first. */
export function preselectOrg(orgs: readonly T.AppleAdsOrg[]): string {
  return (orgs.find((o) => !o.paymentModel) ?? orgs[0])?.orgId ?? "";
}

/** The connection's config for an organisation and the typed daily limit (empty counts as "20", at least 1). */
export function connectionConfig(org: T.AppleAdsOrg, limitText: string): AppleAdsConnectionConfig {
  return {
    kind: "apple_search_ads",
    apiVersion: "v5",
    orgId: org.orgId,
    roleNames: org.roleNames,
    ...(org.paymentModel ? { paymentModel: org.paymentModel } : {}),
    // A whole number of at least 1: the field's minimum holds even for a typed 0.
    dailyBudgetCeilingMicros: Math.max(1_000_000, exactMicros(limitText.trim() === "" ? "20" : limitText)),
  };
}

/** The arguments of `adCampaigns.upsertCampaign` for a campaign as the native side reports it. */
export function upsertArgs(projectId: string, connection: AppleConnection, remote: T.AppleAdsCampaignRemote, managed: boolean) {
  const config: AppleAdsCampaignConfig = {
    kind: "apple_search_ads",
    apiVersion: "v5",
    orgId: remote.orgId,
    ...(remote.adGroupId ? { adGroupId: remote.adGroupId } : {}),
    dailyBudgetAmount: remote.dailyBudgetAmount,
    defaultBidAmount: remote.defaultBidAmount ? remote.defaultBidAmount : "0.01",
    ...(remote.targetCpaAmount !== undefined ? { targetCpaAmount: remote.targetCpaAmount } : {}),
    countriesOrRegions: remote.countriesOrRegions,
    adChannelType: remote.adChannelType,
    supplySources: remote.supplySources,
    billingEvent: remote.billingEvent,
    biddingStrategy: remote.biddingStrategy,
    ...(remote.servingStatus !== undefined ? { servingStatus: remote.servingStatus } : {}),
    servingStateReasons: remote.servingStateReasons,
    keywordCount: 0,
  };
  return {
    projectId,
    connectionId: connection._id,
    currencyCode: remote.currency || connection.currencyCode,
    remoteCampaignId: remote.id,
    appId: remote.adamId,
    name: remote.name,
    managed,
    status: remote.status,
    budgetMicros: exactMicros(remote.dailyBudgetAmount),
    config,
  };
}

/** The same record with a new status, for `adCampaigns.upsertCampaign`. */
export function statusUpsertArgs(projectId: string, record: AdCampaignRecord<unknown>, status: string) {
  const config = record.config as { kind?: string } | undefined;
  if (config?.kind !== "apple_search_ads") throw new Error("Not an Apple Search Ads campaign");
  return {
    projectId,
    connectionId: record.connectionId,
    currencyCode: record.currencyCode,
    remoteCampaignId: record.remoteCampaignId,
    appId: record.appId,
    name: record.name,
    managed: record.managed,
    status,
    budgetMicros: record.budgetMicros,
    config: record.config,
  };
}

/** Keyword rows of `adCampaigns.upsertKeywords` for a campaign's keywords as Apple holds them. */
export function keywordRows(result: T.AppleAdsKeywordSets) {
  const row = (k: T.AppleAdsKeyword, kind: "targeting" | "negative") => ({
    adGroupRemoteId: k.adGroupId,
    remoteKeywordId: k.id,
    kind,
    text: k.text,
    matchType: k.matchType,
    status: k.status,
    ...(k.bidAmount !== undefined ? { bidAmount: k.bidAmount, bidMicros: exactMicros(k.bidAmount) } : {}),
    deleted: k.deleted,
  });
  return [...result.keywords.map((k) => row(k, "targeting")), ...result.negativeKeywords.map((k) => row(k, "negative"))];
}

// ---- The campaign dialog ----

export interface DialogKeyword {
  text: string;
  matchType: "BROAD" | "EXACT";
  bid: string;
  status: "ACTIVE" | "PAUSED";
}

export interface DialogValues {
  name: string;
  budget: string;
  defaultBid: string;
  countries: string[];
  placement: Placement;
  autoBidding: boolean;
  targetCpi: string;
  keywords: DialogKeyword[];
  negativeKeywords: DialogKeyword[];
}

export const MAX_KEYWORDS = 500;

const AMOUNT = /^\d{1,10}([.,]\d{1,2})?$/;
export const isAmount = (text: string) => AMOUNT.test(text.trim());
export const normalizeAmount = (text: string) => text.trim().replace(",", ".");
const amountValue = (text: string) => {
  const v = Number(normalizeAmount(text));
  return Number.isFinite(v) ? v : 0;
};

const toDialogKeyword = (k: StoredKeyword): DialogKeyword => ({
  text: k.text,
  matchType: k.matchType === "EXACT" ? "EXACT" : "BROAD",
  bid: k.bidAmount ?? "",
  status: k.status === "PAUSED" ? "PAUSED" : "ACTIVE",
});

export function initialDialogValues(projectName: string, record?: AdCampaignRecord<unknown> | null, stored?: readonly StoredKeyword[]): DialogValues {
  const config = record?.config as AppleAdsCampaignConfig | undefined;
  if (record && config?.kind === "apple_search_ads") {
    const live = (stored ?? []).filter((k) => !k.deleted);
    return {
      name: record.name,
      budget: config.dailyBudgetAmount,
      defaultBid: config.defaultBidAmount,
      countries: [...config.countriesOrRegions],
      placement: placementFromSources(config.supplySources),
      autoBidding: config.biddingStrategy === "MAX_CONVERSIONS",
      targetCpi: config.targetCpaAmount ?? "2",
      keywords: live.filter((k) => k.kind === "targeting").map(toDialogKeyword),
      negativeKeywords: live.filter((k) => k.kind === "negative").map(toDialogKeyword),
    };
  }
  return {
    name: `${projectName} – App Store Search`.slice(0, 200),
    budget: "10",
    defaultBid: "1",
    countries: ["SK"],
    placement: "SEARCH_RESULTS",
    autoBidding: false,
    targetCpi: "2",
    keywords: [{ text: projectName.slice(0, 60).toLowerCase(), matchType: "BROAD", bid: "", status: "ACTIVE" }],
    negativeKeywords: [],
  };
}

function keywordProblem(list: readonly DialogKeyword[], withBids: boolean): string | null {
  for (const k of list) {
    const text = k.text.trim();
    if (text === "") return "Remove empty keywords.";
    if (text.length > 80) return "Keywords can contain at most 80 characters.";
    if (withBids && k.bid.trim() !== "" && !isAmount(k.bid)) return "Enter valid keyword bids.";
  }
  return null;
}

/** What is wrong with the daily budget alone, or null: marks the budget field. */
export function budgetProblem(budget: string, limitMicros: number): string | null {
  if (!isAmount(budget)) return "Enter a valid daily budget.";
  if (limitMicros > 0 && exactMicros(budget) > limitMicros) return `The daily budget is above the project limit of ${limitText(limitMicros)}.`;
  if (!(amountValue(budget) > 0)) return "Enter a positive daily budget.";
  return null;
}

/** The first failed check of the dialog, or null. `limitMicros` 0 means no limit. */
export function checkDialog(v: DialogValues, limitMicros: number): string | null {
  if (v.name.trim().length < 2) return "Enter a campaign name.";
  if (!isAmount(v.budget)) return "Enter a valid daily budget.";
  if (limitMicros > 0 && exactMicros(v.budget) > limitMicros) return `The daily budget is above the project limit of ${limitText(limitMicros)}.`;
  if (!isAmount(v.defaultBid)) return "Enter a valid default bid.";
  if (!(amountValue(v.budget) > 0)) return "Enter a positive daily budget.";
  if (!(amountValue(v.defaultBid) > 0)) return "Enter a positive default bid.";
  if (amountValue(v.defaultBid) > amountValue(v.budget)) return "The default bid cannot exceed the daily budget.";
  if (v.countries.length === 0) return "Choose at least one country.";
  if (v.autoBidding && !isAmount(v.targetCpi)) return "Enter a valid target cost per install.";
  if (v.autoBidding && !(amountValue(v.targetCpi) > 0)) return "Enter a positive target cost per install.";
  if (v.placement === "SEARCH_RESULTS" && v.keywords.length === 0) return "Add at least one keyword for search results.";
  const problem = keywordProblem(v.keywords, true) ?? keywordProblem(v.negativeKeywords, false);
  if (problem) return problem;
  if (v.keywords.length > MAX_KEYWORDS || v.negativeKeywords.length > MAX_KEYWORDS) return "A campaign can use at most 500 keywords.";
  return null;
}

const keywordInput = (k: DialogKeyword, withBid: boolean): T.AppleAdsKeywordInput => ({
  text: k.text.trim(),
  matchType: k.matchType,
  ...(withBid && k.bid.trim() !== "" ? { bidAmount: normalizeAmount(k.bid) } : {}),
  status: k.status,
});

export interface CampaignInputContext {
  operationId: string;
  projectId: string;
  credentialId: string;
  appId: string;
  connection: AppleConnection;
}

/** The `create_apple_ads_campaign` input built from the dialog's values. */
export function campaignDraft(v: DialogValues, ctx: CampaignInputContext): T.AppleAdsCampaignDraft {
  const placement = PLACEMENTS[v.placement];
  return {
    operationId: ctx.operationId,
    projectId: ctx.projectId,
    credentialId: ctx.credentialId,
    orgId: ctx.connection.config.orgId,
    adamId: ctx.appId,
    currency: ctx.connection.currencyCode,
    name: v.name,
    dailyBudgetAmount: normalizeAmount(v.budget),
    countriesOrRegions: v.countries,
    adChannelType: placement.adChannelType,
    supplySources: placement.supplySources,
    billingEvent: placement.billingEvent,
    biddingStrategy: v.autoBidding ? "MAX_CONVERSIONS" : "MANUAL_CPT",
    ...(v.autoBidding ? { targetCpaAmount: normalizeAmount(v.targetCpi) } : {}),
    adGroupName: "Default ad group",
    defaultBidAmount: normalizeAmount(v.defaultBid),
    keywords: v.keywords.map((k) => keywordInput(k, true)),
    negativeKeywords: v.negativeKeywords.map((k) => keywordInput(k, false)),
    dailyBudgetCeilingMicros: ctx.connection.config.dailyBudgetCeilingMicros,
  };
}

/** The `update_apple_ads_campaign` input: the draft plus the campaign, its ad group and status. */
export function campaignUpdate(v: DialogValues, ctx: CampaignInputContext, record: AppleCampaignRecord): T.AppleAdsCampaignUpdateInput {
  return {
    ...campaignDraft(v, ctx),
    campaignId: record.remoteCampaignId,
    adGroupId: record.config.adGroupId ?? "",
    status: record.status === "ENABLED" ? "ENABLED" : "PAUSED",
  };
}
