// The demonstration's Apple Ads: sample organisations, the campaigns and keywords made in this
// session, and the sample report figures.
import type * as T from "./types";
import { copy, fail, type DemoCommands, type DemoContext } from "./demoContext";
import { sampleAppleAdsOrgs, sampleCampaignReport } from "./demoSamples";

const keyword = (input: T.AppleAdsKeywordInput, adGroupId: string): T.AppleAdsKeyword => {
  const out: T.AppleAdsKeyword = {
    id: String(Math.floor(Math.random() * 1e9)),
    adGroupId,
    text: input.text,
    matchType: input.matchType,
    status: input.status,
    deleted: false,
  };
  if (input.bidAmount !== undefined) out.bidAmount = input.bidAmount;
  return out;
};
const keywordSets = (
  input: { keywords?: T.AppleAdsKeywordInput[]; negativeKeywords?: T.AppleAdsKeywordInput[] },
  adGroupId: string,
): T.AppleAdsKeywordSets => ({
  keywords: (input.keywords ?? []).map((k) => keyword(k, adGroupId)),
  negativeKeywords: (input.negativeKeywords ?? []).map((k) => keyword(k, adGroupId)),
});

export function demoAppleAdsCommands({ now }: DemoContext) {
  let appleCampaigns: T.AppleAdsCampaignRemote[] = [];
  const appleKeywords = new Map<string, T.AppleAdsKeywordSets>();
  return {
    listAppleAdsOrgs: async () => sampleAppleAdsOrgs,
    listAppleAdsCampaigns: async (input) =>
      appleCampaigns.filter((c) => c.adamId === input.adamId && c.orgId === input.orgId).map((c) => ({ ...copy(c), managed: false })),
    createAppleAdsCampaign: async (input) => {
      const t = String(now());
      const org = sampleAppleAdsOrgs.find((o) => o.orgId === input.orgId);
      const campaign: T.AppleAdsCampaignRemote = {
        id: t,
        orgId: input.orgId,
        adamId: input.adamId,
        currency: input.currency,
        name: input.name,
        dailyBudgetAmount: input.dailyBudgetAmount,
        countriesOrRegions: input.countriesOrRegions,
        adChannelType: input.adChannelType,
        supplySources: input.supplySources,
        billingEvent: input.billingEvent,
        biddingStrategy: input.biddingStrategy,
        adGroupName: input.adGroupName,
        defaultBidAmount: input.defaultBidAmount,
        status: "PAUSED",
        adGroupId: `${t}1`,
        displayStatus: "PAUSED",
        servingStatus: "NOT_RUNNING",
        servingStateReasons: org?.paymentModel ? ["PAUSED_BY_USER"] : ["NO_PAYMENT_METHOD_ON_FILE"],
        managed: true,
      };
      if (input.targetCpaAmount !== undefined) campaign.targetCpaAmount = input.targetCpaAmount;
      appleCampaigns = [campaign, ...appleCampaigns];
      const sets = keywordSets(input, `${t}1`);
      appleKeywords.set(campaign.id, sets);
      return { campaign: copy(campaign), ...sets, completedSteps: ["campaign", "adGroup", "keywords"] };
    },
    updateAppleAdsCampaign: async (input) => {
      const campaign = appleCampaigns.find((c) => c.id === input.campaignId);
      if (!campaign) fail("Demo campaign not found");
      Object.assign(campaign, {
        name: input.name,
        dailyBudgetAmount: input.dailyBudgetAmount,
        countriesOrRegions: input.countriesOrRegions,
        biddingStrategy: input.biddingStrategy,
        targetCpaAmount: input.targetCpaAmount,
        adGroupName: input.adGroupName,
        defaultBidAmount: input.defaultBidAmount,
        status: input.status,
      });
      const sets = keywordSets(input, input.adGroupId);
      appleKeywords.set(campaign.id, sets);
      return { campaign: copy(campaign), ...sets, completedSteps: ["campaign", "adGroup", "keywords"] };
    },
    setAppleAdsCampaignStatus: async (input) => {
      const campaign = appleCampaigns.find((c) => c.id === input.campaignId);
      if (campaign) campaign.status = input.status;
      return null;
    },
    syncAppleAdsKeywords: async (input) => {
      const sets = keywordSets(input, input.adGroupId);
      appleKeywords.set(input.campaignId, sets);
      return sets;
    },
    setAppleAdsKeywordStatus: async (input) => {
      const found = appleKeywords.get(input.campaignId)?.keywords.find((k) => k.id === input.keywordId);
      if (found) found.status = input.status;
      return null;
    },
    getAppleAdsCampaignReport: async (input) => sampleCampaignReport(input.campaignId, input.endDate),
  } satisfies DemoCommands;
}
