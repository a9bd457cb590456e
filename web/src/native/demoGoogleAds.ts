// The demonstration's Google Ads: sample customers and the app campaigns made in this session.
import type * as T from "./types";
import { copy, fail, type DemoCommands, type DemoContext } from "./demoContext";
import { sampleGoogleAdsCustomers } from "./demoSamples";

const imageAssets = (input: T.GoogleAdsCampaignDraft, base: string, t: string): T.GoogleAdsImageAsset[] =>
  input.images.map((image, index) => ({
    assetId: image.assetId,
    resourceName: `${base}/assets/${t}${index}`,
    name: image.name,
    width: image.width,
    height: image.height,
  }));

export function demoGoogleAdsCommands({ now }: DemoContext) {
  let googleCampaigns: T.GoogleAdsCampaignRemote[] = [];
  return {
    listGoogleAdsCustomers: async () => sampleGoogleAdsCustomers,
    listGoogleAdsCampaigns: async (input) =>
      googleCampaigns.filter((c) => c.appId === input.appId).map((c) => ({ ...copy(c), managed: false })),
    createGoogleAdsCampaign: async (input) => {
      const t = String(now());
      const base = `customers/${input.customerId}`;
      const campaign: T.GoogleAdsCampaignRemote = {
        id: t,
        resourceName: `${base}/campaigns/${t}`,
        budgetResourceName: `${base}/campaignBudgets/${t}`,
        adGroupResourceName: `${base}/adGroups/${t}`,
        adResourceName: `${base}/adGroupAds/${t}~${t}`,
        name: input.name,
        appId: input.appId,
        status: "PAUSED",
        budgetMicros: input.budgetMicros,
        targetCpaMicros: input.targetCpaMicros,
        managed: true,
        locationIds: input.locationIds,
        languageIds: input.languageIds,
        headlines: input.headlines,
        descriptions: input.descriptions,
        imageAssets: imageAssets(input, base, t),
      };
      googleCampaigns = [campaign, ...googleCampaigns];
      return { campaign: copy(campaign), completedSteps: ["budget", "campaign", "targeting", "ad_group", "ad"] };
    },
    updateGoogleAdsCampaign: async (input) => {
      const campaign = googleCampaigns.find((c) => c.resourceName === input.campaignResourceName);
      if (!campaign) fail("Demo campaign not found");
      Object.assign(campaign, {
        name: input.name,
        budgetMicros: input.budgetMicros,
        targetCpaMicros: input.targetCpaMicros,
        locationIds: input.locationIds,
        languageIds: input.languageIds,
      });
      if (input.replaceAd) {
        Object.assign(campaign, {
          headlines: input.headlines,
          descriptions: input.descriptions,
          adResourceName: `${input.adGroupResourceName}~${now()}`,
          imageAssets: imageAssets(input, `customers/${input.customerId}`, String(now())),
        });
      }
      return { campaign: copy(campaign), completedSteps: input.replaceAd ? ["budget", "campaign", "targeting", "creative"] : ["budget", "campaign", "targeting"] };
    },
    setGoogleAdsCampaignStatus: async (input) => {
      const campaign = googleCampaigns.find((c) => c.resourceName === input.campaignResourceName);
      if (campaign) campaign.status = input.status;
      return null;
    },
    getGoogleAdsCampaignReport: async () => [],
  } satisfies DemoCommands;
}
