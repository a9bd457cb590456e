import type * as T from "./types";

/** The 82 operations of the command client, each standing for one native command. */
export interface CommandOperations {
  chooseProjectFolder(): Promise<T.FolderScanResult | null>;
  readApprovedFiles(paths: string[]): Promise<T.ApprovedFile[]>;
  saveAscCredential(input: T.AscCredentialInput): Promise<T.CredentialSummary>;
  listCredentials(): Promise<T.CredentialSummary[]>;
  connectGoogleAds(input: T.GoogleAdsCredentialInput): Promise<T.CredentialSummary>;
  disconnectGoogleAds(credentialId: string): Promise<null>;
  listGoogleAdsCustomers(credentialId: string): Promise<T.GoogleAdsCustomer[]>;
  bindGoogleAdsProject(input: T.BindGoogleAdsProjectInput): Promise<null>;
  getGoogleAdsProjectCredential(projectId: string): Promise<string | null>;
  unbindGoogleAdsProject(projectId: string): Promise<null>;
  listGoogleAdsCampaigns(input: T.GoogleAdsListInput): Promise<T.GoogleAdsCampaignRemote[]>;
  createGoogleAdsCampaign(input: T.GoogleAdsCampaignDraft): Promise<T.GoogleAdsCampaignResult>;
  updateGoogleAdsCampaign(input: T.GoogleAdsCampaignUpdateInput): Promise<T.GoogleAdsCampaignResult>;
  setGoogleAdsCampaignStatus(input: T.GoogleAdsStatusInput): Promise<null>;
  getGoogleAdsCampaignReport(input: T.GoogleAdsReportInput): Promise<T.GoogleAdsMetric[]>;
  generateAppleAdsKey(): Promise<T.AppleAdsGeneratedKey>;
  pendingAppleAdsKey(): Promise<T.AppleAdsGeneratedKey | null>;
  saveAppleAdsCredential(input: T.AppleAdsCredentialInput): Promise<T.CredentialSummary>;
  disconnectAppleAds(credentialId: string): Promise<null>;
  listAppleAdsOrgs(credentialId: string): Promise<T.AppleAdsOrg[]>;
  bindAppleAdsProject(input: T.BindAppleAdsProjectInput): Promise<null>;
  getAppleAdsProjectCredential(projectId: string): Promise<string | null>;
  unbindAppleAdsProject(projectId: string): Promise<null>;
  listAppleAdsCampaigns(input: T.AppleAdsListInput): Promise<T.AppleAdsCampaignRemote[]>;
  createAppleAdsCampaign(input: T.AppleAdsCampaignDraft): Promise<T.AppleAdsCampaignResult>;
  updateAppleAdsCampaign(input: T.AppleAdsCampaignUpdateInput): Promise<T.AppleAdsCampaignResult>;
  setAppleAdsCampaignStatus(input: T.AppleAdsStatusInput): Promise<null>;
  syncAppleAdsKeywords(input: T.AppleAdsKeywordSyncInput): Promise<T.AppleAdsKeywordSets>;
  setAppleAdsKeywordStatus(input: T.AppleAdsKeywordStatusInput): Promise<null>;
  getAppleAdsCampaignReport(input: T.AppleAdsReportInput): Promise<T.GoogleAdsMetric[]>;
  pickProjectFolder(): Promise<string | null>;
  pickProjectFile(root: string): Promise<string | null>;
  findProjectIcon(root: string): Promise<string | null>;
  applicationsFolderIcon(): Promise<string | null>;
  findSplashLogo(root: string, preferred: string[]): Promise<string | null>;
  scanSplashSetup(root: string): Promise<T.SplashScan>;
  readAppManifests(root: string): Promise<T.Manifest[]>;
  readInstallerConfigs(root: string): Promise<T.InstallerConfig[]>;
  writeSplashFiles(args: { root: string; files: T.SplashWriteFile[] }): Promise<null>;
  runFlutterSplash(args: { root: string; appDir: string }): Promise<string>;
  readProjectFile(args: { root: string; path: string }): Promise<T.ProjectFile>;
  writeProjectFile(args: { root: string; path: string; content: string }): Promise<null>;
  scanAppLinkFiles(root: string): Promise<T.AppLinkFile[]>;
  writeAppLinkFiles(args: { root: string; files: T.AppLinkWrite[] }): Promise<null>;
  importPolicyFile(): Promise<T.ImportedPolicyFile | null>;
  testAscConnection(credentialId: string): Promise<T.AscAppSummary>;
  listAscApps(credentialId: string): Promise<T.AscAppSummary[]>;
  ascTeamId(input: T.TeamIdInput): Promise<string | null>;
  listAscVersions(input: T.VersionsInput): Promise<T.AscVersionSummary[]>;
  createAscVersion(input: T.CreateAscVersionInput): Promise<T.AscVersionSummary>;
  bindAscProject(input: T.BindAscProjectInput): Promise<null>;
  getAscProjectCredential(projectId: string): Promise<string | null>;
  pullAscProject(input: T.PullAscProjectInput): Promise<T.AscPullResult>;
  downloadAscScreenshot(input: T.DownloadAscScreenshotInput): Promise<string>;
  planAscPublish(input: T.PlanAscPublishInput): Promise<T.AscPublishPlan>;
  executeAscPublish(planId: string): Promise<T.NativeJob>;
  saveGooglePlayCredential(input: T.GooglePlayCredentialInput): Promise<T.CredentialSummary>;
  testPlayConnection(input: T.TestPlayConnectionInput): Promise<T.PlayAppSummary>;
  bindPlayProject(input: T.BindPlayProjectInput): Promise<null>;
  getPlayProjectCredential(projectId: string): Promise<string | null>;
  pullPlayProject(input: T.PullPlayProjectInput): Promise<T.PlayPullResult>;
  downloadPlayImage(input: T.DownloadPlayImageInput): Promise<string>;
  planPlayPublish(input: T.PlanPlayPublishInput): Promise<T.PlayPublishPlan>;
  executePlayPublish(planId: string): Promise<T.NativeJob>;
  getAppleReleaseStatus(input: T.AppleReleaseStatusInput): Promise<T.AppleReleaseStatus>;
  submitAppleReview(input: T.SubmitAppleReviewInput): Promise<T.AppleSubmitOutcome>;
  cancelAppleReview(input: T.CancelAppleReviewInput): Promise<T.AppleReleaseStatus>;
  releaseAppleVersion(input: T.ReleaseAppleVersionInput): Promise<T.AppleReleaseStatus>;
  getPlayReleaseStatus(input: T.PlayReleaseStatusInput): Promise<T.PlayReleaseStatus>;
  releasePlayBundle(input: T.ReleasePlayBundleInput): Promise<T.PlayReleaseOutcome>;
  updatePlayRollout(input: T.UpdatePlayRolloutInput): Promise<T.PlayReleaseOutcome>;
  findLocalBuilds(input: T.FindLocalBuildsInput): Promise<T.LocalBuild[]>;
  pickBuildFile(args: { kind: "ipa" | "aab"; root?: string }): Promise<T.LocalBuild | null>;
  startBuildUpload(input: T.StartBuildUploadInput): Promise<T.NativeJob>;
  listJobs(): Promise<T.NativeJob[]>;
  retryJob(jobId: string): Promise<T.NativeJob>;
  cancelJob(jobId: string): Promise<T.NativeJob>;
  authStart(input: T.StartAuthInput): Promise<null>;
  authHandleCallback(input: T.AuthCallbackInput): Promise<T.AuthUser>;
  authGetCurrentUser(config: T.AuthConfig): Promise<T.AuthUser | null>;
  authGetAccessToken(config: T.AuthConfig, forceRefreshToken?: boolean): Promise<string | null>;
  authSignOut(config: T.AuthConfig): Promise<null>;
}

export type OperationName = keyof CommandOperations;

/**
 * How an operation's arguments become the command's argument object:
 * - "none": an empty object;
 * - "input": the single argument as "input";
 * - { wrap }: the single identifier as input[wrap];
 * - { positional }: the arguments, in order, under these top-level keys;
 * - { pick }: the named members of the single object argument, and no others.
 */
export type ArgumentShape =
  | "none"
  | "input"
  | { wrap: "credentialId" | "projectId" | "planId" | "jobId" }
  | { positional: readonly string[] }
  | { pick: readonly string[] };

export const OPERATIONS: { readonly [K in OperationName]: readonly [command: string, shape: ArgumentShape] } = {
  chooseProjectFolder: ["choose_project_folder", "none"],
  readApprovedFiles: ["read_approved_project_files", { positional: ["paths"] }],
  saveAscCredential: ["save_asc_credential", "input"],
  listCredentials: ["list_credentials", "none"],
  connectGoogleAds: ["connect_google_ads", "input"],
  disconnectGoogleAds: ["disconnect_google_ads", { wrap: "credentialId" }],
  listGoogleAdsCustomers: ["list_google_ads_customers", { wrap: "credentialId" }],
  bindGoogleAdsProject: ["bind_google_ads_project", "input"],
  getGoogleAdsProjectCredential: ["get_google_ads_project_credential", { wrap: "projectId" }],
  unbindGoogleAdsProject: ["unbind_google_ads_project", { wrap: "projectId" }],
  listGoogleAdsCampaigns: ["list_google_ads_campaigns", "input"],
  createGoogleAdsCampaign: ["create_google_ads_campaign", "input"],
  updateGoogleAdsCampaign: ["update_google_ads_campaign", "input"],
  setGoogleAdsCampaignStatus: ["set_google_ads_campaign_status", "input"],
  getGoogleAdsCampaignReport: ["get_google_ads_campaign_report", "input"],
  generateAppleAdsKey: ["generate_apple_ads_key", "none"],
  pendingAppleAdsKey: ["pending_apple_ads_key", "none"],
  saveAppleAdsCredential: ["save_apple_ads_credential", "input"],
  disconnectAppleAds: ["disconnect_apple_ads", { wrap: "credentialId" }],
  listAppleAdsOrgs: ["list_apple_ads_orgs", { wrap: "credentialId" }],
  bindAppleAdsProject: ["bind_apple_ads_project", "input"],
  getAppleAdsProjectCredential: ["get_apple_ads_project_credential", { wrap: "projectId" }],
  unbindAppleAdsProject: ["unbind_apple_ads_project", { wrap: "projectId" }],
  listAppleAdsCampaigns: ["list_apple_ads_campaigns", "input"],
  createAppleAdsCampaign: ["create_apple_ads_campaign", "input"],
  updateAppleAdsCampaign: ["update_apple_ads_campaign", "input"],
  setAppleAdsCampaignStatus: ["set_apple_ads_campaign_status", "input"],
  syncAppleAdsKeywords: ["sync_apple_ads_keywords", "input"],
  setAppleAdsKeywordStatus: ["set_apple_ads_keyword_status", "input"],
  getAppleAdsCampaignReport: ["get_apple_ads_campaign_report", "input"],
  pickProjectFolder: ["pick_project_folder", "none"],
  pickProjectFile: ["pick_project_file", { positional: ["root"] }],
  findProjectIcon: ["find_project_icon", { positional: ["root"] }],
  applicationsFolderIcon: ["applications_folder_icon", "none"],
  findSplashLogo: ["find_splash_logo", { positional: ["root", "preferred"] }],
  scanSplashSetup: ["scan_splash_setup", { positional: ["root"] }],
  readAppManifests: ["read_app_manifests", { positional: ["root"] }],
  readInstallerConfigs: ["read_installer_configs", { positional: ["root"] }],
  writeSplashFiles: ["write_splash_files", { pick: ["root", "files"] }],
  runFlutterSplash: ["run_flutter_splash", { pick: ["root", "appDir"] }],
  readProjectFile: ["read_project_file", { pick: ["root", "path"] }],
  writeProjectFile: ["write_project_file", { pick: ["root", "path", "content"] }],
  scanAppLinkFiles: ["scan_app_link_files", { positional: ["root"] }],
  writeAppLinkFiles: ["write_app_link_files", { pick: ["root", "files"] }],
  importPolicyFile: ["import_policy_file", "none"],
  testAscConnection: ["test_asc_connection", { wrap: "credentialId" }],
  listAscApps: ["list_asc_apps", { wrap: "credentialId" }],
  ascTeamId: ["asc_team_id", "input"],
  listAscVersions: ["list_asc_versions", "input"],
  createAscVersion: ["create_asc_version", "input"],
  bindAscProject: ["bind_asc_project", "input"],
  getAscProjectCredential: ["get_asc_project_credential", { wrap: "projectId" }],
  pullAscProject: ["pull_asc_project", "input"],
  downloadAscScreenshot: ["download_asc_screenshot", "input"],
  planAscPublish: ["plan_asc_publish", "input"],
  executeAscPublish: ["execute_asc_publish", { wrap: "planId" }],
  saveGooglePlayCredential: ["save_google_play_credential", "input"],
  testPlayConnection: ["test_play_connection", "input"],
  bindPlayProject: ["bind_play_project", "input"],
  getPlayProjectCredential: ["get_play_project_credential", { wrap: "projectId" }],
  pullPlayProject: ["pull_play_project", "input"],
  downloadPlayImage: ["download_play_image", "input"],
  planPlayPublish: ["plan_play_publish", "input"],
  executePlayPublish: ["execute_play_publish", { wrap: "planId" }],
  getAppleReleaseStatus: ["get_apple_release_status", "input"],
  submitAppleReview: ["submit_apple_review", "input"],
  cancelAppleReview: ["cancel_apple_review", "input"],
  releaseAppleVersion: ["release_apple_version", "input"],
  getPlayReleaseStatus: ["get_play_release_status", "input"],
  releasePlayBundle: ["release_play_bundle", "input"],
  updatePlayRollout: ["update_play_rollout", "input"],
  findLocalBuilds: ["find_local_builds", "input"],
  pickBuildFile: ["pick_build_file", { pick: ["kind", "root"] }],
  startBuildUpload: ["start_build_upload", "input"],
  listJobs: ["list_jobs", "none"],
  retryJob: ["retry_job", { wrap: "jobId" }],
  cancelJob: ["cancel_job", { wrap: "jobId" }],
  authStart: ["auth_start", "input"],
  authHandleCallback: ["auth_handle_callback", "input"],
  authGetCurrentUser: ["auth_get_current_user", { positional: ["config"] }],
  authGetAccessToken: ["auth_get_access_token", { positional: ["config", "forceRefreshToken"] }],
  authSignOut: ["auth_sign_out", { positional: ["config"] }],
};

/** The argument object sent for an operation called with these arguments. */
export function commandArguments(shape: ArgumentShape, args: readonly unknown[]): Record<string, unknown> {
  if (shape === "none") return {};
  if (shape === "input") return { input: args[0] };
  if ("wrap" in shape) return { input: { [shape.wrap]: args[0] } };
  const out: Record<string, unknown> = {};
  if ("positional" in shape) {
    shape.positional.forEach((key, i) => (out[key] = args[i]));
  } else {
    const source = (args[0] ?? {}) as Record<string, unknown>;
    for (const key of shape.pick) out[key] = source[key];
  }
  return out;
}
