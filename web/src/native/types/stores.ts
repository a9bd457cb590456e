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
}

export type BindAscProjectInput = BindProjectInput;
export type BindPlayProjectInput = BindProjectInput;

export interface PullAscProjectInput {
  credentialId: string;
  appId: string;
  versionId: string;
  [key: string]: unknown;
}

export type AscListing = Record<string, string>;

export interface AscPullLocalization {
  listing: AscListing;
  appInfoLocalizationId?: string;
  versionLocalizationId?: string;
}

export interface AscPullResult {
  appId: string;
  versionId: string;
  fingerprint: string;
  pulledAt: number;
  localizations: AscPullLocalization[];
  screenshots: unknown[];
}

export type DownloadAscScreenshotInput = Record<string, unknown>;
export type DownloadPlayImageInput = Record<string, unknown>;

export interface PublishOperation {
  id: string;
  kind: string;
  locale: string;
  destructive: boolean;
  summary: string;
}

export interface PublishPlan {
  id: string;
  operations: PublishOperation[];
  warnings: string[];
  remoteFingerprint: string;
  expiresAt: number;
}

export type AscPublishPlan = PublishPlan;
export type PlayPublishPlan = PublishPlan;

export interface PlanAscPublishInput {
  credentialId?: string;
  appId?: string;
  expectedRemoteFingerprint: string;
  locales: { listing: { locale: string; [key: string]: unknown }; [key: string]: unknown }[];
  [key: string]: unknown;
}

export interface PlanPlayPublishInput {
  expectedRemoteFingerprint: string;
  locales: { locale: string; [key: string]: unknown }[];
  [key: string]: unknown;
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
  [key: string]: unknown;
}

export type PlayListing = Record<string, string>;

export interface PlayPullResult {
  packageName: string;
  fingerprint: string;
  pulledAt: number;
  localizations: { listing: PlayListing }[];
  images: unknown[];
}
