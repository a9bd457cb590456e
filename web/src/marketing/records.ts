// The records of the hosted backend's ad-campaign functions as the Marketing section reads them.

export type AdProvider = "apple_search_ads" | "google_ads";

export interface AppleAdsConnectionConfig {
  kind: "apple_search_ads";
  apiVersion: "v5";
  orgId: string;
  roleNames: string[];
  paymentModel?: string;
  dailyBudgetCeilingMicros: number;
}

export interface GoogleAdsConnectionConfig {
  kind: "google_ads";
  customerId: string;
  loginCustomerId?: string;
  testAccount: boolean;
}

export interface AdConnection<C = AppleAdsConnectionConfig | GoogleAdsConnectionConfig> {
  _id: string;
  accountName: string;
  currencyCode: string;
  timeZone: string;
  appId: string;
  lastSyncedAt?: number;
  config: C;
}

export interface AppleAdsCampaignConfig {
  kind: "apple_search_ads";
  apiVersion: "v5";
  orgId: string;
  adGroupId?: string;
  dailyBudgetAmount: string;
  defaultBidAmount: string;
  targetCpaAmount?: string;
  countriesOrRegions: string[];
  adChannelType: string;
  supplySources: string[];
  billingEvent: string;
  biddingStrategy: string;
  servingStatus?: string;
  servingStateReasons: string[];
  keywordCount: number;
}

export interface GoogleAdsCampaignConfig {
  kind: "google_ads";
  campaignResourceName: string;
  budgetResourceName?: string;
  adGroupResourceName?: string;
  adResourceName?: string;
  locationIds: string[];
  languageIds: string[];
  headlines: string[];
  descriptions: string[];
}

export type CampaignStatus = "ENABLED" | "PAUSED" | "REMOVED" | "UNKNOWN";

export interface AdCampaignRecord<C = AppleAdsCampaignConfig | GoogleAdsCampaignConfig> {
  _id: string;
  connectionId: string;
  currencyCode: string;
  remoteCampaignId: string;
  appId: string;
  name: string;
  managed: boolean;
  status: string;
  budgetMicros: number;
  targetCpaMicros?: number;
  config: C;
}

export interface DailyMetric {
  campaignId: string;
  date: string;
  impressions: number;
  clicks: number;
  costMicros: number;
  conversions: number;
}

export interface AdWorkspace<Conn = AdConnection, Rec = AdCampaignRecord> {
  connection: Conn | null;
  campaigns: Rec[];
  metrics: DailyMetric[];
}

export interface StoredKeyword {
  kind: "targeting" | "negative";
  text: string;
  matchType: string;
  bidAmount?: string;
  status: string;
  deleted: boolean;
}

export interface StoredCampaignImage {
  localAssetId?: string;
  remoteAssetResourceName: string;
  name: string;
  mimeType: string;
  width?: number;
  height?: number;
}

/** A project image offered for campaigns. */
export interface MarketingAsset {
  assetId: string;
  kind: string;
  name: string;
  url: string;
}
