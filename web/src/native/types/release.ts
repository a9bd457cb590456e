export interface AppleBuild {
  id: string;
  buildNumber: string;
  versionString?: string;
  uploadedAt?: string;
  processingState: string;
  usesNonExemptEncryption?: boolean;
  expired: boolean;
}

export interface AppleVersion {
  id: string;
  versionString: string;
  state: string;
  phase: string;
  releaseType?: string;
  createdAt?: string;
  build?: AppleBuild;
}

export interface AppleSubmission {
  id: string;
  state: string;
  submittedAt?: string;
}

export interface AppleReleaseStatus {
  live?: AppleVersion;
  current?: AppleVersion;
  submission?: AppleSubmission;
  builds: AppleBuild[];
  newestBuild?: AppleBuild;
  fetchedAt: number;
}

export interface AppleReleaseStatusInput {
  credentialId: string;
  appId: string;
  [key: string]: unknown;
}

export interface SubmitAppleReviewInput extends AppleReleaseStatusInput {
  versionId: string;
  buildId: string;
  usesNonExemptEncryption?: boolean;
  releaseType: string;
}

export interface CancelAppleReviewInput extends AppleReleaseStatusInput {
  submissionId: string;
}

export interface ReleaseAppleVersionInput extends AppleReleaseStatusInput {
  versionId: string;
}

export interface ReleaseIssue {
  kind: string;
  detail: string;
}

export interface AppleSubmitOutcome {
  submitted: boolean;
  issues: ReleaseIssue[];
  status?: AppleReleaseStatus;
}

export interface PlayRelease {
  name?: string;
  versionCodes: number[];
  status: string;
  userFraction?: number;
  notesLocales: string[];
}

export interface PlayTrack {
  track: string;
  releases: PlayRelease[];
}

export interface PlayBundle {
  versionCode: number;
  name?: string;
  tracks: string[];
}

export interface PlayReleaseStatus {
  tracks: PlayTrack[];
  bundles: PlayBundle[];
  fetchedAt: number;
}

export interface PlayReleaseStatusInput {
  credentialId: string;
  packageName: string;
  [key: string]: unknown;
}

export interface ReleasePlayBundleInput extends PlayReleaseStatusInput {
  track: string;
  versionCode: number;
  rolloutPercent?: number;
  asDraft: boolean;
}

export interface UpdatePlayRolloutInput extends PlayReleaseStatusInput {
  action: string;
  percent?: number;
}

export interface PlayReleaseOutcome {
  released: boolean;
  issue?: ReleaseIssue;
  status?: PlayReleaseStatus;
}

export interface LocalBuild {
  path: string;
  fileName: string;
  kind: "ipa" | "aab";
  size: number;
  modifiedAt: number;
  versionName?: string;
  buildNumber?: string;
  appId?: string;
  usesNonExemptEncryption?: boolean;
}

export interface FindLocalBuildsInput {
  root?: string;
  downloads: boolean;
  kind?: "ipa" | "aab";
}

export interface StartBuildUploadInput {
  credentialId: string;
  store: "apple" | "google_play";
  app: string;
  expectedId?: string;
  expectedSha256?: string;
  path: string;
  track?: string;
  [key: string]: unknown;
}
