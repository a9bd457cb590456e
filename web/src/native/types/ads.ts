import type { BindProjectInput } from "./shared";

export interface GoogleAdsCredentialInput {
  label: string;
  oauthClientJson: string;
  developerToken: string;
}

export interface GoogleAdsCustomer {
  id: string;
  descriptiveName: string;
  currencyCode: string;
  timeZone: string;
  manager: boolean;
  testAccount: boolean;
  loginCustomerId?: string;
}

export type BindGoogleAdsProjectInput = BindProjectInput;
export type BindAppleAdsProjectInput = BindProjectInput;

export interface GoogleAdsListInput {
  credentialId: string;
  customerId: string;
  loginCustomerId?: string;
  appId: string;
}

/** One prepared campaign image: a JPEG in one of the three Google Ads ratios, as base64. */
export interface GoogleAdsImageInput {
  assetId: string;
  name: string;
  mimeType: string;
  dataBase64: string;
  width: number;
  height: number;
}

export interface GoogleAdsImageAsset {
  assetId?: string;
  resourceName: string;
  name: string;
  width?: number;
  height?: number;
}

/** Micros are whole numbers of the account currency's millionths. */
export interface GoogleAdsCampaignDraft {
  operationId: string;
  projectId: string;
  credentialId: string;
  customerId: string;
  loginCustomerId?: string;
  appId: string;
  name: string;
  budgetMicros: number;
  targetCpaMicros: number;
  locationIds: string[];
  languageIds: string[];
  headlines: string[];
  descriptions: string[];
  images: GoogleAdsImageInput[];
}

export interface GoogleAdsCampaignRemote {
  id: string;
  resourceName: string;
  budgetResourceName?: string;
  adGroupResourceName?: string;
  adResourceName?: string;
  name: string;
  appId: string;
  status: string;
  budgetMicros: number;
  targetCpaMicros: number;
  managed: boolean;
  locationIds: string[];
  languageIds: string[];
  headlines: string[];
  descriptions: string[];
  imageAssets: GoogleAdsImageAsset[];
}

export interface GoogleAdsCampaignUpdateInput extends GoogleAdsCampaignDraft {
  campaignResourceName: string;
  budgetResourceName: string;
  adGroupResourceName: string;
  currentAdResourceName: string;
  status: string;
  replaceAd: boolean;
}

export interface GoogleAdsCampaignResult {
  campaign: GoogleAdsCampaignRemote;
  completedSteps: string[];
}

export interface GoogleAdsStatusInput {
  credentialId: string;
  customerId: string;
  loginCustomerId?: string;
  campaignResourceName: string;
  status: string;
}

export interface GoogleAdsReportInput {
  credentialId: string;
  customerId: string;
  loginCustomerId?: string;
  campaignId: string;
  startDate: string;
  endDate: string;
}

export interface AppleAdsReportInput {
  credentialId: string;
  orgId: string;
  campaignId: string;
  startDate: string;
  endDate: string;
}

/** One day of a campaign's figures, in both networks' reports. */
export interface GoogleAdsMetric {
  date: string;
  impressions: number;
  clicks: number;
  costMicros: number;
  conversions: number;
}

export interface AppleAdsGeneratedKey {
  keyRef: string;
  publicKeyPem: string;
}

export interface AppleAdsCredentialInput {
  label: string;
  clientId: string;
  teamId: string;
  keyId: string;
  privateKeyPem?: string;
}

export interface AppleAdsOrg {
  orgId: string;
  orgName: string;
  currency: string;
  timeZone: string;
  roleNames: string[];
  paymentModel?: string;
}

export interface AppleAdsListInput {
  credentialId: string;
  orgId: string;
  adamId: string;
}

/** A wanted keyword; amounts are decimal text in the currency's units. */
export interface AppleAdsKeywordInput {
  text: string;
  matchType: string;
  bidAmount?: string;
  status: string;
}

export interface AppleAdsKeyword {
  id: string;
  adGroupId: string;
  text: string;
  matchType: string;
  bidAmount?: string;
  status: string;
  deleted: boolean;
}

/** What creates a campaign; amounts are decimal text in the currency's units. */
export interface AppleAdsCampaignDraft {
  operationId: string;
  projectId: string;
  credentialId: string;
  orgId: string;
  adamId: string;
  currency: string;
  name: string;
  dailyBudgetAmount: string;
  countriesOrRegions: string[];
  adChannelType: string;
  supplySources: string[];
  billingEvent: string;
  biddingStrategy: string;
  targetCpaAmount?: string;
  adGroupName: string;
  defaultBidAmount: string;
  customProductPageId?: string;
  keywords: AppleAdsKeywordInput[];
  negativeKeywords: AppleAdsKeywordInput[];
  dailyBudgetCeilingMicros: number;
}

export interface AppleAdsCampaignUpdateInput extends AppleAdsCampaignDraft {
  campaignId: string;
  adGroupId: string;
  status: string;
}

export interface AppleAdsCampaignRemote {
  id: string;
  adGroupId?: string;
  adId?: string;
  orgId: string;
  adamId: string;
  name: string;
  dailyBudgetAmount: string;
  countriesOrRegions: string[];
  adChannelType: string;
  supplySources: string[];
  billingEvent: string;
  biddingStrategy: string;
  targetCpaAmount?: string;
  adGroupName: string;
  defaultBidAmount: string;
  customProductPageId?: string;
  status: string;
  displayStatus?: string;
  servingStatus?: string;
  servingStateReasons: string[];
  currency: string;
  managed: boolean;
}

export interface AppleAdsKeywordSets {
  keywords: AppleAdsKeyword[];
  negativeKeywords: AppleAdsKeyword[];
}

export interface AppleAdsCampaignResult extends AppleAdsKeywordSets {
  campaign: AppleAdsCampaignRemote;
  completedSteps: string[];
}

export interface AppleAdsStatusInput {
  credentialId: string;
  orgId: string;
  campaignId: string;
  status: string;
}

export interface AppleAdsKeywordSyncInput {
  credentialId: string;
  orgId: string;
  campaignId: string;
  adGroupId: string;
  currency: string;
  keywords: AppleAdsKeywordInput[];
  negativeKeywords: AppleAdsKeywordInput[];
}

export interface AppleAdsKeywordStatusInput {
  credentialId: string;
  orgId: string;
  campaignId: string;
  adGroupId: string;
  keywordId: string;
  status: string;
}
