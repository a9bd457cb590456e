// The rules of the Google Ads panel: image formats, targeting choices, the form's first draft and
// checks, the ad-replacement decision, and the records sent to the native side and the backend.
import type * as T from "../../native/types/ads";
import { microsToText, toMicros } from "../format";
import type { AdCampaignRecord, AdConnection, GoogleAdsCampaignConfig, GoogleAdsConnectionConfig, MarketingAsset, StoredCampaignImage } from "../records";

export type GoogleConnection = AdConnection<GoogleAdsConnectionConfig>;
export type GoogleCampaignRecord = AdCampaignRecord<GoogleAdsCampaignConfig>;

export type ImageFormat = "square" | "landscape" | "portrait";

export const adImageFormats: readonly { key: ImageFormat; label: string; width: number; height: number }[] = [
  { key: "square", label: "1:1", width: 1200, height: 1200 },
  { key: "landscape", label: "1.91:1", width: 1200, height: 628 },
  { key: "portrait", label: "4:5", width: 1200, height: 1500 },
];

export const formatOf = (key: ImageFormat) => adImageFormats.find((f) => f.key === key)!;

export const googleAdsLocations: readonly { id: string; label: string }[] = [
  { id: "2703", label: "Slovakia" },
  { id: "2203", label: "Czechia" },
  { id: "2040", label: "Austria" },
  { id: "2276", label: "Germany" },
  { id: "2840", label: "United States" },
  { id: "2826", label: "United Kingdom" },
];

export const googleAdsLanguages: readonly { id: string; label: string }[] = [
  { id: "1033", label: "Slovak" },
  { id: "1021", label: "Czech" },
  { id: "1000", label: "English" },
  { id: "1001", label: "German" },
];

export interface GoogleAdsFormDraft {
  name: string;
  budget: string;
  targetCpi: string;
  locationIds: string[];
  languageIds: string[];
  headlines: string[];
  descriptions: string[];
  images: { assetId: string; format: ImageFormat }[];
}

/** The format whose ratio is closest to the picture's; `square` without sizes; earlier formats win ties. */
export function nearestImageFormat(width: number | undefined, height: number | undefined): ImageFormat {
  if (!width || !height) return "square";
  const ratio = width / height;
  let best = adImageFormats[0]!;
  for (const f of adImageFormats.slice(1)) {
    if (Math.abs(f.width / f.height - ratio) < Math.abs(best.width / best.height - ratio)) best = f;
  }
  return best.key;
}

export function isGoogleCampaign(record: AdCampaignRecord<unknown> | null | undefined): record is GoogleCampaignRecord {
  return (record?.config as { kind?: string } | undefined)?.kind === "google_ads";
}

/** The form's first draft: for a new campaign from the project name, else from the stored campaign. */
export function initialGoogleAdsDraft(
  projectName: string,
  campaign?: GoogleCampaignRecord | null,
  storedImages: readonly StoredCampaignImage[] = [],
  assets: readonly MarketingAsset[] = [],
): GoogleAdsFormDraft {
  if (campaign) {
    const offered = new Set(assets.map((a) => a.assetId));
    const taken = new Set<string>();
    const images: GoogleAdsFormDraft["images"] = [];
    for (const image of storedImages) {
      const id = image.localAssetId;
      if (!id || !offered.has(id) || taken.has(id)) continue;
      taken.add(id);
      images.push({ assetId: id, format: nearestImageFormat(image.width, image.height) });
    }
    return {
      name: campaign.name,
      budget: microsToText(campaign.budgetMicros),
      targetCpi: microsToText(campaign.targetCpaMicros ?? 0),
      locationIds: [...campaign.config.locationIds],
      languageIds: [...campaign.config.languageIds],
      headlines: [...campaign.config.headlines],
      descriptions: [...campaign.config.descriptions],
      images,
    };
  }
  const short = projectName.slice(0, 30);
  return {
    name: `${projectName} – iOS Installs – Test`.slice(0, 200),
    budget: "10",
    targetCpi: "2",
    locationIds: ["2703"],
    languageIds: ["1033"],
    headlines: [short, `Get ${short}`.slice(0, 30)],
    descriptions: [`Download ${projectName} on the App Store.`.slice(0, 90), "Available now on iPhone and iPad."],
    images: [],
  };
}

const hasDuplicate = (items: readonly string[]) => {
  const seen = new Set(items.map((i) => i.trim().toLowerCase()));
  return seen.size !== items.length;
};

/** The form's fields that a check can fail on, in the order they are checked and shown. */
export type GoogleAdsField = "name" | "budget" | "targetCpi" | "locations" | "languages" | "headlines" | "descriptions";

const textListProblem = (items: readonly string[], plural: string, singular: string) => {
  if (items.length < 2 || items.some((h) => h.trim() === "")) return `Add at least two non-empty ${plural}.`;
  if (hasDuplicate(items)) return `Each ${singular} must be different.`;
  return null;
};

/** What is wrong with each field, all at once; a field that passes has no entry. */
export function googleAdsProblems(d: GoogleAdsFormDraft): Partial<Record<GoogleAdsField, string>> {
  const found: Partial<Record<GoogleAdsField, string | null>> = {
    name: d.name.trim().length < 2 ? "Enter a campaign name." : null,
    budget: toMicros(d.budget) > 0 ? null : "Enter a positive daily budget.",
    targetCpi: toMicros(d.targetCpi) > 0 ? null : "Enter a positive target CPI.",
    locations: d.locationIds.length === 0 ? "Choose at least one location." : null,
    languages: d.languageIds.length === 0 ? "Choose at least one language." : null,
    headlines: textListProblem(d.headlines, "headlines", "headline"),
    descriptions: textListProblem(d.descriptions, "descriptions", "description"),
  };
  return Object.fromEntries(Object.entries(found).filter(([, problem]) => problem !== null)) as Partial<Record<GoogleAdsField, string>>;
}

/** The first failed check of the form, or null: what is missing comes before texts that repeat. */
export function validateGoogleAdsForm(d: GoogleAdsFormDraft): string | null {
  const problems = googleAdsProblems(d);
  const blank = Object.values(problems).find((p) => !p.startsWith("Each "));
  return blank ?? Object.values(problems)[0] ?? null;
}

/** The draft the form submits: name, headlines and descriptions trimmed. */
export function submittedDraft(d: GoogleAdsFormDraft): GoogleAdsFormDraft {
  return { ...d, name: d.name.trim(), headlines: d.headlines.map((h) => h.trim()), descriptions: d.descriptions.map((h) => h.trim()) };
}

/** Whether the ad's texts and images are replaced: always for a new campaign, else when they changed. */
export function shouldReplaceAd(submitted: GoogleAdsFormDraft, initial: GoogleAdsFormDraft | null): boolean {
  if (!initial) return true;
  const creative = (d: GoogleAdsFormDraft) => JSON.stringify([d.headlines, d.descriptions, d.images]);
  return creative(submitted) !== creative(initial);
}

export interface DraftContext {
  operationId: string;
  projectId: string;
  credentialId: string;
  appId: string;
  connection: GoogleConnection;
}

export function campaignDraft(d: GoogleAdsFormDraft, images: T.GoogleAdsImageInput[], ctx: DraftContext): T.GoogleAdsCampaignDraft {
  const { customerId, loginCustomerId } = ctx.connection.config;
  return {
    operationId: ctx.operationId,
    projectId: ctx.projectId,
    credentialId: ctx.credentialId,
    customerId,
    ...(loginCustomerId ? { loginCustomerId } : {}),
    appId: ctx.appId,
    name: d.name,
    budgetMicros: toMicros(d.budget),
    targetCpaMicros: toMicros(d.targetCpi),
    locationIds: d.locationIds,
    languageIds: d.languageIds,
    headlines: d.headlines,
    descriptions: d.descriptions,
    images,
  };
}

/** The update input; a missing stored resource fails before anything is sent. */
export function campaignUpdate(
  d: GoogleAdsFormDraft,
  images: T.GoogleAdsImageInput[],
  ctx: DraftContext,
  record: AdCampaignRecord<unknown>,
  replaceAd: boolean,
): T.GoogleAdsCampaignUpdateInput {
  if (!isGoogleCampaign(record)) throw new Error("Not a Google Ads campaign");
  const c = record.config;
  if (!c.budgetResourceName) throw new Error("Campaign budget resource is missing. Sync and retry.");
  if (!c.adGroupResourceName) throw new Error("Campaign ad group is missing. Sync and retry.");
  if (!c.adResourceName) throw new Error("Campaign creative is missing. Sync and retry.");
  return {
    ...campaignDraft(d, images, ctx),
    status: record.status,
    campaignResourceName: c.campaignResourceName,
    budgetResourceName: c.budgetResourceName,
    adGroupResourceName: c.adGroupResourceName,
    currentAdResourceName: c.adResourceName,
    replaceAd,
  };
}

/** The arguments of `adCampaigns.upsertCampaign` for a campaign as the native side reports it. */
export function upsertArgs(projectId: string, connection: GoogleConnection, remote: T.GoogleAdsCampaignRemote) {
  const config: GoogleAdsCampaignConfig = {
    kind: "google_ads",
    campaignResourceName: remote.resourceName,
    ...(remote.budgetResourceName ? { budgetResourceName: remote.budgetResourceName } : {}),
    ...(remote.adGroupResourceName ? { adGroupResourceName: remote.adGroupResourceName } : {}),
    ...(remote.adResourceName ? { adResourceName: remote.adResourceName } : {}),
    locationIds: remote.locationIds,
    languageIds: remote.languageIds,
    headlines: remote.headlines,
    descriptions: remote.descriptions,
  };
  return {
    projectId,
    connectionId: connection._id,
    currencyCode: connection.currencyCode,
    remoteCampaignId: remote.id,
    appId: remote.appId,
    name: remote.name,
    managed: remote.managed,
    status: remote.status,
    budgetMicros: remote.budgetMicros,
    targetCpaMicros: remote.targetCpaMicros,
    config,
  };
}

/** A listed campaign as sync stores it: managed ones keep their stored texts, targeting and resources. */
export function syncedRemote(remote: T.GoogleAdsCampaignRemote, stored: AdCampaignRecord<unknown> | undefined): T.GoogleAdsCampaignRemote {
  if (!stored?.managed || !isGoogleCampaign(stored)) return remote;
  const c = stored.config;
  return {
    ...remote,
    managed: true,
    budgetResourceName: c.budgetResourceName,
    adGroupResourceName: c.adGroupResourceName,
    adResourceName: c.adResourceName,
    locationIds: c.locationIds,
    languageIds: c.languageIds,
    headlines: c.headlines,
    descriptions: c.descriptions,
  };
}

/** A stored campaign rebuilt as a remote record with a new status, for the status change. */
export function withStatus(record: GoogleCampaignRecord, status: string): T.GoogleAdsCampaignRemote {
  const c = record.config;
  return {
    id: record.remoteCampaignId,
    resourceName: c.campaignResourceName,
    ...(c.budgetResourceName ? { budgetResourceName: c.budgetResourceName } : {}),
    ...(c.adGroupResourceName ? { adGroupResourceName: c.adGroupResourceName } : {}),
    ...(c.adResourceName ? { adResourceName: c.adResourceName } : {}),
    name: record.name,
    appId: record.appId,
    status,
    budgetMicros: record.budgetMicros,
    targetCpaMicros: record.targetCpaMicros ?? 0,
    managed: record.managed,
    locationIds: c.locationIds,
    languageIds: c.languageIds,
    headlines: c.headlines,
    descriptions: c.descriptions,
    imageAssets: [],
  };
}

/** The stored images of a campaign from the native answer's image assets. */
export function storedAssets(remote: T.GoogleAdsCampaignRemote) {
  return remote.imageAssets.map((a) => ({
    ...(a.assetId ? { localAssetId: a.assetId } : {}),
    remoteAssetResourceName: a.resourceName,
    name: a.name,
    mimeType: "image/jpeg",
    ...(a.width !== undefined ? { width: a.width } : {}),
    ...(a.height !== undefined ? { height: a.height } : {}),
  }));
}

/** The completion record of a create or update. */
export function completion(result: T.GoogleAdsCampaignResult) {
  const c = result.campaign;
  return {
    completedSteps: result.completedSteps,
    remoteCampaignResourceName: c.resourceName,
    ...(c.budgetResourceName ? { remoteBudgetResourceName: c.budgetResourceName } : {}),
    ...(c.adGroupResourceName ? { remoteAdGroupResourceName: c.adGroupResourceName } : {}),
    ...(c.adResourceName ? { remoteAdResourceName: c.adResourceName } : {}),
  };
}
