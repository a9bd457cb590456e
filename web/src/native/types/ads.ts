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
  appId: string;
  [key: string]: unknown;
}

export interface GoogleAdsImageInput {
  assetId?: string;
  name: string;
  width: number;
  height: number;
  [key: string]: unknown;
}

export interface GoogleAdsImageAsset {
  assetId?: string;
  resourceName: string;
  name: string;
  width: number;
  height: number;
}

export interface GoogleAdsCampaignDraft {
  credentialId: string;
  customerId: string;
  appId: string;
  name: string;
  budgetMicros: number;
  targetCpaMicros?: number;
  locationIds: string[];
  languageIds: string[];
  headlines: string[];
  descriptions: string[];
  images: GoogleAdsImageInput[];
  [key: string]: unknown;
}

export interface GoogleAdsCampaignRemote {
  id: string;
  resourceName: string;
  budgetResourceName: string;
  adGroupResourceName: string;
  adResourceName: string;
  name: string;
  appId: string;
  status: string;
  budgetMicros: number;
  targetCpaMicros?: number;
  managed: boolean;
  locationIds: string[];
  languageIds: string[];
  headlines: string[];
  descriptions: string[];
  imageAssets: GoogleAdsImageAsset[];
}

export interface GoogleAdsCampaignUpdateInput extends Omit<GoogleAdsCampaignDraft, "images"> {
  campaignResourceName: string;
  adGroupResourceName: string;
  images?: GoogleAdsImageInput[];
}

export interface GoogleAdsCampaignResult {
  campaign: GoogleAdsCampaignRemote;
  completedSteps: string[];
}

export interface GoogleAdsStatusInput {
  credentialId: string;
  customerId: string;
  campaignResourceName: string;
  status: string;
  [key: string]: unknown;
}

export type GoogleAdsReportInput = Record<string, unknown>;
export type AppleAdsReportInput = Record<string, unknown>;
export type GoogleAdsMetric = Record<string, unknown>;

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
  [key: string]: unknown;
}

export interface AppleAdsKeywordInput {
  text: string;
  matchType: string;
  bidAmount?: number;
  status?: string;
}

export interface AppleAdsKeyword {
  id: string;
  adGroupId: string;
  text: string;
  matchType: string;
  bidAmount?: number;
  status: string;
  deleted: boolean;
}

/** The settings a campaign is made with and that the remote campaign reports back. */
export interface AppleAdsCampaignSettings {
  orgId: string;
  adamId: string;
  currency: string;
  name: string;
  dailyBudgetAmount: number;
  countriesOrRegions: string[];
  adChannelType: string;
  supplySources: string[];
  billingEvent: string;
  biddingStrategy: string;
  targetCpaAmount?: number;
  adGroupName: string;
  defaultBidAmount: number;
}

export interface AppleAdsCampaignDraft extends AppleAdsCampaignSettings {
  credentialId: string;
  keywords: AppleAdsKeywordInput[];
  negativeKeywords: AppleAdsKeywordInput[];
  [key: string]: unknown;
}

export interface AppleAdsCampaignRemote extends AppleAdsCampaignSettings {
  id: string;
  adGroupId: string;
  status: string;
  displayStatus: string;
  servingStatus: string;
  servingStateReasons: string[];
  managed: boolean;
}

export interface AppleAdsCampaignUpdateInput {
  credentialId: string;
  orgId: string;
  campaignId: string;
  adGroupId: string;
  name: string;
  dailyBudgetAmount: number;
  countriesOrRegions: string[];
  biddingStrategy: string;
  targetCpaAmount?: number;
  adGroupName: string;
  defaultBidAmount: number;
  status: string;
  keywords: AppleAdsKeywordInput[];
  negativeKeywords: AppleAdsKeywordInput[];
  [key: string]: unknown;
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
  [key: string]: unknown;
}

export interface AppleAdsKeywordSyncInput {
  credentialId: string;
  orgId: string;
  campaignId: string;
  adGroupId: string;
  keywords: AppleAdsKeywordInput[];
  negativeKeywords: AppleAdsKeywordInput[];
  [key: string]: unknown;
}

export interface AppleAdsKeywordStatusInput {
  credentialId: string;
  orgId: string;
  campaignId: string;
  adGroupId?: string;
  keywordId: string;
  status: string;
  [key: string]: unknown;
}
