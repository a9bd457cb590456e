import { hasNativeBridge } from "../../native/bridge";
import { invokeCommand } from "../../native/invoke";
import { client } from "../../native/client";

/** A JSON:API object as App Store Connect answers it. */
export type Resource = { type?: string; id?: string; attributes?: Record<string, unknown>; relationships?: Record<string, { data?: unknown }> } & Record<string, unknown>;
export type Doc = { data?: unknown; included?: unknown } & Record<string, unknown>;

/** One request through the restricted App Store Connect proxy. */
export interface CreativeRequest {
  credentialId: string;
  resource: string;
  id?: string | null;
  relationship?: string | null;
  method?: "GET" | "POST" | "PATCH" | "DELETE" | null;
  body?: unknown;
  query?: Record<string, string> | null;
}

/** One creative to put into the app's asset library. */
export interface CreativeUpload {
  credentialId: string;
  appId: string;
  url: string;
  fileName: string;
  checksum: string;
  category: "APP_SCREENSHOTS_AND_PREVIEWS" | "CREATIVE_ASSETS";
  video: boolean;
  previewFrameTimeCode?: string | null;
}

export const DESKTOP_ONLY = "Open the desktop app to connect to Apple.";

export function request(input: CreativeRequest): Promise<Doc> {
  if (!hasNativeBridge()) return Promise.reject(new Error(DESKTOP_ONLY));
  return invokeCommand<Doc>("asc_creative_request", { input });
}

export function upload(input: CreativeUpload): Promise<Doc> {
  return invokeCommand<Doc>("upload_asc_creative", { input });
}

/** A document's "data" as a list: one object gives a list of one, none gives an empty list. */
export function dataList(doc: Doc | null | undefined): Resource[] {
  const data = doc?.data;
  if (Array.isArray(data)) return data as Resource[];
  if (data !== null && typeof data === "object") return [data as Resource];
  return [];
}

export function linkage(type: string, id: string): { data: { type: string; id: string } } {
  return { data: { type, id } };
}

// --- Asset specifications -------------------------------------------------------------------

export interface Spec {
  specId: string;
  dimensions?: { minWidth?: number; maxWidth?: number; minHeight?: number; maxHeight?: number };
  aspectRatio?: string;
  maxFileSize?: number;
  mimeTypes?: string[];
  duration?: { min?: string; max?: string };
}

export interface AssetSpecifications {
  placementTypes: { placementTypeId: string; specMappings?: { placementGroupId: string; specs?: string[] }[] }[];
  features: { featureId: string; placementPolicies?: { placementType: string; groupLimits?: { groupIds?: string[]; maxCount?: number }[] }[] }[];
  imageSpecs?: Spec[];
  videoSpecs?: Spec[];
  placementProfileGroups?: { placementProfileGroupId: string; displayClassId?: string; platform?: string }[];
}

export async function assetSpecifications(credentialId: string): Promise<AssetSpecifications> {
  const attributes = dataList(await request({ credentialId, resource: "appAssetLibraryRefData" }))[0]?.attributes as Partial<AssetSpecifications> | undefined;
  if (!attributes || !Array.isArray(attributes.placementTypes) || !Array.isArray(attributes.features)) {
    throw new Error("Apple asset specifications are unavailable.");
  }
  return attributes as AssetSpecifications;
}

export function specsForPlacement(specs: AssetSpecifications, placementType: string, group: string, video: boolean): Spec[] {
  const type = specs.placementTypes.find((t) => t.placementTypeId === placementType);
  const ids = type?.specMappings?.find((m) => m.placementGroupId === group)?.specs ?? [];
  return ((video ? specs.videoSpecs : specs.imageSpecs) ?? []).filter((s) => ids.includes(s.specId));
}

/** Seconds of an ISO 8601 duration "PT…H…M…S"; NaN for any other form. */
export function isoDurationSeconds(text: string | undefined): number {
  const m = /^PT(?:(\d+(?:\.\d+)?)H)?(?:(\d+(?:\.\d+)?)M)?(?:(\d+(?:\.\d+)?)S)?$/.exec(text ?? "");
  if (!m) return Number.NaN;
  return Number(m[1] ?? 0) * 3600 + Number(m[2] ?? 0) * 60 + Number(m[3] ?? 0);
}

/** The spec's aspect ratio as width ÷ height, or null when it has none or a zero part. */
function ratioOf(spec: Spec): number | null {
  const parts = (spec.aspectRatio ?? "").split(":").map(Number);
  if (parts.length !== 2 || !parts[0] || !parts[1]) return null;
  return parts[0] / parts[1];
}

function sizeFits(spec: Spec, width: number, height: number): boolean {
  if (!sizeFitsDimensions(spec, width, height)) return false;
  const ratio = ratioOf(spec);
  return ratio === null || Math.abs(width / height - ratio) < 0.002;
}

export function specAcceptsFile(spec: Spec, file: { width: number; height: number; size: number; mimeType: string; duration?: number }): boolean {
  if (!sizeFits(spec, file.width, file.height)) return false;
  if (spec.maxFileSize !== undefined && file.size > spec.maxFileSize) return false;
  if (!(spec.mimeTypes ?? []).includes(file.mimeType)) return false;
  if (spec.duration) {
    const d = file.duration;
    if (d === undefined || !(d >= isoDurationSeconds(spec.duration.min)) || !(d <= isoDurationSeconds(spec.duration.max))) return false;
  }
  return true;
}

const num = (v: unknown): number => (typeof v === "number" && Number.isFinite(v) ? v : 0);

/** Whether a library asset may go on a placement of this type and group. */
export function assetFitsPlacement(specs: AssetSpecifications | null | undefined, placementType: string, group: string, asset: Resource): boolean {
  if (!specs) return false;
  const candidates = specsForPlacement(specs, placementType, group, asset.type === "appAssetLibraryVideos");
  const specId = asset.attributes?.specId;
  if (typeof specId === "string" && specId !== "") return candidates.some((s) => s.specId === specId);
  const picture = (asset.attributes?.imageAsset ?? asset.attributes?.previewFrameImage) as { width?: unknown; height?: unknown } | undefined;
  const width = num(picture?.width);
  const height = num(picture?.height);
  if (!width || !height) return false;
  return candidates.some((s) => sizeFits(s, width, height));
}

/** Whether a project material already has a live copy in the asset library. */
export function alreadyInLibrary(material: { fileName?: string; size?: number }, library: Resource[]): boolean {
  if (!material.fileName) return false;
  return library.some((asset) => {
    const a = asset.attributes ?? {};
    if (a.fileName !== material.fileName || a.state === "ARCHIVED" || a.state === "FAILED") return false;
    return typeof a.fileSize !== "number" || a.fileSize === material.size;
  });
}

/** The failure texts Apple reports on an asset, each once. */
export function assetErrorTexts(asset: Resource): string[] {
  const a = (asset.attributes ?? {}) as Record<string, unknown>;
  const nested = (key: string) => ((a[key] ?? {}) as Record<string, unknown>).errors;
  const lists = [a.errors, nested("assetDeliveryState"), nested("deliveryState"), nested("imageAsset")];
  const texts: string[] = [];
  for (const list of lists) {
    if (!Array.isArray(list)) continue;
    for (const item of list) {
      if (typeof item === "string") texts.push(item);
      else if (item && typeof item === "object") {
        const o = item as Record<string, unknown>;
        const text = o.description ?? o.message ?? o.code;
        if (text !== undefined && text !== null) texts.push(String(text));
      }
    }
  }
  for (const key of ["failureReason", "stateReason", "errorMessage"]) if (typeof a[key] === "string") texts.push(a[key]);
  return [...new Set(texts.filter((t) => t !== ""))];
}

const two = (n: number) => String(n).padStart(2, "0");

/** A poster time as "00:MM:SS:FF" at 30 frames per second; minutes are not wrapped at 60. */
export function posterTimeCode(seconds: number): string {
  const whole = Math.floor(seconds);
  const frames = Math.floor((seconds - whole) * 30);
  return ["00", two(Math.floor(whole / 60)), two(whole % 60), two(frames)].join(":");
}

export function validTraffic(value: number): boolean {
  return Number.isInteger(value) && value >= 1 && value <= 100;
}

// --- Publishing a design --------------------------------------------------------------------

/** App Store codes of the languages Google Play spells differently. */
const GOOGLE_PLAY_SPELLINGS: Record<string, string> = { "es-419": "es-MX", "zh-CN": "zh-Hans", "zh-TW": "zh-Hant", "iw-IL": "he" };

export function appStoreLocale(locale: string): string {
  return Object.hasOwn(GOOGLE_PLAY_SPELLINGS, locale) ? GOOGLE_PLAY_SPELLINGS[locale]! : locale;
}

export interface PublishDesignInput {
  projectId: string;
  appId: string;
  versionId: string;
  locale: string;
  placementType: string;
  width: number;
  height: number;
  video: boolean;
  url: string;
  fileName: string;
  checksum: string;
}

const assetLink = (asset: Resource) => (asset.type === "appAssetLibraryVideos" ? "video" : "image");

function shows(placement: Resource, asset: Resource): boolean {
  const data = placement.relationships?.[assetLink(asset)]?.data as { id?: string } | null | undefined;
  return data?.id === asset.id;
}

/** Puts a rendered design on the app version's product page; answers the credential and the new asset. */
export async function publishDesign(input: PublishDesignInput): Promise<{ credentialId: string; asset: Resource }> {
  const credentialId = await client.getAscProjectCredential(input.projectId);
  if (!credentialId) throw new Error("Connect this project to App Store Connect first.");
  const uploaded = await upload({
    credentialId,
    appId: input.appId,
    url: input.url,
    fileName: input.fileName,
    checksum: input.checksum,
    category: "CREATIVE_ASSETS",
    video: input.video,
    ...(input.video ? { previewFrameTimeCode: posterTimeCode(0) } : {}),
  });
  const asset = dataList(uploaded)[0];
  if (!asset?.id || !asset.type) throw new Error("Apple did not confirm the upload. Try again.");

  const [specs, localizations] = await Promise.all([
    assetSpecifications(credentialId),
    request({ credentialId, resource: "appStoreVersions", id: input.versionId, relationship: "appStoreVersionLocalizations" }),
  ]);
  const wanted = appStoreLocale(input.locale);
  const localization = dataList(localizations).find((l) => l.attributes?.locale === wanted);
  if (!localization?.id) throw new Error(`Add ${input.locale} to this app version in Stores first.`);

  const policy = specs.features.find((f) => f.featureId === "APP_STORE_VERSIONS")?.placementPolicies?.find((p) => p.placementType === input.placementType);
  const groups = specs.placementTypes.find((t) => t.placementTypeId === input.placementType)?.specMappings ?? [];
  const qualifying = groups.filter((g) => specsForPlacement(specs, input.placementType, g.placementGroupId, input.video).some((s) => sizeFitsDimensions(s, input.width, input.height)));
  if (qualifying.length === 0) {
    const sizes = [...new Set(groups.flatMap((g) => specsForPlacement(specs, input.placementType, g.placementGroupId, input.video)).map((s) => `${s.dimensions?.minWidth ?? 0} × ${s.dimensions?.minHeight ?? 0}`))];
    throw new Error(`Apple wants ${sizes.length ? sizes.join(" or ") : "another size"} here. This design is ${input.width} × ${input.height}.`);
  }

  const placed = dataList(
    await request({ credentialId, resource: "appStoreVersionLocalizations", id: localization.id, relationship: "placements", query: { include: "image,video" } }),
  ).filter((p) => p.attributes?.placementType === input.placementType);

  const handled = new Set<string>();
  for (const group of qualifying) {
    const limit = policy?.groupLimits?.find((l) => (l.groupIds ?? []).includes(group.placementGroupId));
    if (!limit || !limit.maxCount) continue;
    const limitKey = (limit.groupIds ?? []).join(",");
    if (handled.has(limitKey)) continue;
    handled.add(limitKey);
    const inLimit = placed.filter((p) => (limit.groupIds ?? []).includes(String(p.attributes?.placementGroup)));
    if (inLimit.some((p) => shows(p, asset))) continue;
    for (const old of inLimit) await request({ credentialId, resource: "appAssetLibraryPlacements", id: old.id, method: "DELETE" });
    await request({
      credentialId,
      resource: "appAssetLibraryPlacements",
      method: "POST",
      body: {
        data: {
          type: "appAssetLibraryPlacements",
          attributes: { placementType: input.placementType, placementGroup: group.placementGroupId },
          relationships: { appStoreVersionLocalization: linkage("appStoreVersionLocalizations", localization.id), [assetLink(asset)]: linkage(asset.type, asset.id) },
        },
      },
    });
  }
  if (handled.size === 0) throw new Error("Apple does not offer this on your App Store page right now.");
  return { credentialId, asset };
}

/** Only the size rule of a spec: a design is judged before it has a file size or type. */
function sizeFitsDimensions(spec: Spec, width: number, height: number): boolean {
  const d = spec.dimensions ?? {};
  return width >= (d.minWidth ?? 0) && width <= (d.maxWidth ?? Infinity) && height >= (d.minHeight ?? 0) && height <= (d.maxHeight ?? Infinity);
}

// --- Review submissions ---------------------------------------------------------------------

const SUBMISSION_RELATIONSHIPS: Record<string, string> = {
  appAssetLibraryImages: "appAssetLibraryImage",
  appAssetLibraryVideos: "appAssetLibraryVideo",
  appCustomProductPageVersions: "appCustomProductPageVersion",
  appStoreVersionExperiments: "appStoreVersionExperimentV2",
};

/** Sends one item to App Review in a submission of its own (or an empty open one). */
export async function submitForReview(credentialId: string, appId: string, item: { type: string; id: string }): Promise<void> {
  if (!Object.hasOwn(SUBMISSION_RELATIONSHIPS, item.type)) throw new Error("This item cannot be submitted from Creatives.");
  const relationship = SUBMISSION_RELATIONSHIPS[item.type]!;
  const open = dataList(
    await request({ credentialId, resource: "apps", id: appId, relationship: "reviewSubmissions", query: { "filter[state]": "READY_FOR_REVIEW", "filter[platform]": "IOS" } }),
  );
  let chosen: Resource | null = null;
  let alreadyIn = false;
  for (const submission of open) {
    const items = dataList(await request({ credentialId, resource: "reviewSubmissions", id: submission.id, relationship: "items", query: { include: relationship } }));
    const linked = items.length === 1 ? (items[0]!.relationships?.[relationship]?.data as { id?: string; type?: string } | undefined) : undefined;
    if (linked && linked.id === item.id && (!linked.type || linked.type === item.type)) {
      chosen = submission;
      alreadyIn = true;
      break;
    }
    if (items.length === 0 && !chosen) chosen = submission;
  }
  if (!chosen) {
    const created = await request({
      credentialId,
      resource: "reviewSubmissions",
      method: "POST",
      body: { data: { type: "reviewSubmissions", attributes: { platform: "IOS" }, relationships: { app: linkage("apps", appId) } } },
    });
    chosen = dataList(created)[0] ?? null;
    if (!chosen?.id) throw new Error("Apple did not return a review submission.");
  }
  const submissionId = chosen.id!;
  if (!alreadyIn) {
    await request({
      credentialId,
      resource: "reviewSubmissionItems",
      method: "POST",
      body: { data: { type: "reviewSubmissionItems", relationships: { reviewSubmission: linkage("reviewSubmissions", submissionId), [relationship]: linkage(item.type, item.id) } } },
    });
  }
  await request({ credentialId, resource: "reviewSubmissions", id: submissionId, method: "PATCH", body: { data: { type: "reviewSubmissions", id: submissionId, attributes: { submitted: true } } } });
}
