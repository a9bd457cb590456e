import type { BindProjectInput } from "./shared";

export interface AscCredentialInput {
  label: string;
  issuerId?: string;
  keyId: string;
  privateKeyPem: string;
  [key: string]: unknown;
}

export interface GooglePlayCredentialInput {
  label: string;
  serviceAccountJson: string;
}

export interface AscAppSummary {
  id: string;
  name: string;
  bundleId: string;
  platform?: string;
  [key: string]: unknown;
}

export interface AscVersionSummary {
  id: string;
  versionString: string;
  platform: string;
  state: string;
  editable: boolean;
}

export interface TeamIdInput {
  credentialId: string;
  bundleId: string;
  [key: string]: unknown;
}

export interface VersionsInput {
  credentialId: string;
  appId: string;
  [key: string]: unknown;
}

export interface CreateAscVersionInput extends VersionsInput {
  versionString: string;
  copyright?: string;
}

export type BindAscProjectInput = BindProjectInput;
export type BindPlayProjectInput = BindProjectInput;

export interface PullAscProjectInput {
  credentialId: string;
  appId: string;
  versionId: string;
  [key: string]: unknown;
}

/** The listing texts of one App Store language. */
export interface ListingLocale {
  locale: string;
  name: string;
  subtitle: string;
  description: string;
  promotionalText: string;
  keywords: string;
  supportUrl: string;
  marketingUrl: string;
  whatsNew: string;
}

export type AscListing = ListingLocale;

/** A listing with the identifiers of the two App Store Connect resources that hold its texts. */
export interface PulledLocalization {
  listing: ListingLocale;
  appInfoLocalizationId?: string;
  versionLocalizationId: string;
}

/** One screenshot App Store Connect holds for the version. */
export interface RemoteScreenshot {
  id: string;
  setId: string;
  locale: string;
  displayType: string;
  fileName: string;
  width: number;
  height: number;
  checksum?: string;
  imageId?: string;
  downloadUrl: string;
  order: number;
}

/** The snapshot of one app version as `pull_asc_project` answers it. */
export interface AscPullResult {
  appId: string;
  versionId: string;
  fingerprint: string;
  pulledAt: number;
  localizations: PulledLocalization[];
  screenshots: RemoteScreenshot[];
}

export interface DownloadAscScreenshotInput {
  credentialId: string;
  url: string;
}
export interface DownloadPlayImageInput {
  credentialId: string;
  url: string;
}

/** One planned change of a publish plan. */
export interface PublishOperation {
  id: string;
  kind: string;
  locale: string;
  destructive: boolean;
  summary: string;
  field?: string;
  before?: string;
  after?: string;
}

export interface PublishPlan {
  id: string;
  operations: PublishOperation[];
  warnings: string[];
  remoteFingerprint: string;
  expiresAt: number;
}

/** The plan `plan_asc_publish` answers; `keptScreenshotSets` holds "{locale}/{displayType}" texts. */
export interface AscPublishPlan extends PublishPlan {
  keptScreenshotSets: string[];
}

/** The plan `plan_play_publish` answers; `keptImageSets` holds "{locale}/{imageType}" texts. */
export interface PlayPublishPlan extends PublishPlan {
  keptImageSets: string[];
}

/** One language of a publish request. */
export interface PublishLocaleInput {
  listing: ListingLocale;
  appInfoLocalizationId?: string;
  versionLocalizationId?: string;
}

/** One screenshot file of a publish request. */
export interface PublishArtifactInput {
  locale: string;
  displayType: string;
  url: string;
  fileName: string;
  checksum: string;
  order: number;
  width: number;
  height: number;
  sourceHash?: string;
}

export interface PlanAscPublishInput {
  projectId: string;
  credentialId: string;
  appId: string;
  versionId: string;
  expectedRemoteFingerprint: string;
  locales: PublishLocaleInput[];
  artifacts: PublishArtifactInput[];
}

/** One image of a Google Play publish; the native side ignores "width" and "height". */
export interface PlayPublishArtifactInput {
  locale: string;
  url: string;
  fileName: string;
  checksum: string;
  order: number;
  /** One of the `PlayImageType` values. */
  imageType: string;
  sourceHash?: string;
  width: number;
  height: number;
}

export interface PlanPlayPublishInput {
  projectId: string;
  credentialId: string;
  packageName: string;
  expectedRemoteFingerprint: string;
  locales: PlayListingLocale[];
  artifacts: PlayPublishArtifactInput[];
}

export interface TestPlayConnectionInput {
  credentialId: string;
  packageName: string;
}

export interface PlayAppSummary {
  packageName: string;
  name: string;
  defaultLanguage: string;
}

export interface PullPlayProjectInput {
  credentialId: string;
  packageName: string;
}

/** The store-listing texts of one Google Play language. */
export interface PlayListingLocale {
  locale: string;
  title: string;
  shortDescription: string;
  fullDescription: string;
  video: string;
  releaseNotes: string;
}

export type PlayImageType = "phoneScreenshots" | "sevenInchScreenshots" | "tenInchScreenshots" | "wearScreenshots" | "tvScreenshots" | "featureGraphic";

/** One image as Google Play holds it at the time of a pull; `order` counts from 0. */
export interface PlayRemoteImage {
  id: string;
  locale: string;
  imageType: PlayImageType;
  sha256?: string;
  url: string;
  order: number;
}

export interface PlayPulledLocalization {
  listing: PlayListingLocale;
}

export interface PlayPullResult {
  packageName: string;
  fingerprint: string;
  pulledAt: number;
  localizations: PlayPulledLocalization[];
  images: PlayRemoteImage[];
}
