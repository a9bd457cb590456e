// A stand-in for the desktop shell's bridge, installed before any module of the interface loads,
// so the project views run as inside the application against a sample Flutter app.

const LOGO = `data:image/svg+xml;base64,${btoa(
  '<svg xmlns="http://www.w3.org/2000/svg" width="512" height="512"><rect width="512" height="512" rx="96" fill="#0ea5e9"/><circle cx="256" cy="230" r="120" fill="#f8fafc"/><path d="M176 400h160" stroke="#f8fafc" stroke-width="40" stroke-linecap="round"/></svg>',
)}`;

const SCAN = {
  appJson: [],
  appConfig: [],
  pubspec: [{ path: "pubspec.yaml", content: "name: garden\nflutter:\n  uses-material-design: true\n" }],
  splashYaml: [{ path: "flutter_native_splash.yaml", content: 'flutter_native_splash:\n  color: "#0F766E"\n' }],
  storyboards: [],
  assetCatalogs: [],
};

/** The Builds view's App Store status: "?releaseFails" makes it fail as App Store Connect does for a missing resource. */
export const releaseControl = { fails: new URLSearchParams(location.search).has("releaseFails") };

/**
 * "?leftUpload": a build upload that a killed run left behind, failed at the next start. Retried, it
 * runs once more and has completed by the next listing.
 */
export const LEFT_UPLOAD_ID = "job-left";
const leftUpload = new URLSearchParams(location.search).has("leftUpload")
  ? { id: LEFT_UPLOAD_ID, type: "asc_build_upload", status: "failed", phase: "uploading_build", progress: 0.4, retryCount: 0, cancellable: false, createdAt: Date.now() - 60_000, updatedAt: Date.now() - 30_000, error: "The upload stopped when Talvoy closed. Retry to send the build again.", recoveryAvailable: false }
  : null;
/**
 * "?resumedPublish": an App Store publish that start-up resumed after a kill. Nobody in the page
 * started or retried it: it runs through two listings and has completed by the third.
 */
export const RESUMED_PUBLISH_ID = "job-resumed";
const resumedPublish = new URLSearchParams(location.search).has("resumedPublish")
  ? { id: RESUMED_PUBLISH_ID, type: "asc_publish", status: "running", phase: "uploading", progress: 0.5, retryCount: 0, cancellable: false, createdAt: Date.now() - 60_000, updatedAt: Date.now() - 1_000, recoveryAvailable: true }
  : null;
let publishListings = 0;

/**
 * "?leftBundle": a Google Play bundle upload that a killed run left behind, failed at the next
 * start with Google Play's answer. Retried, it runs once more and has completed by the next
 * listing, and Google Play then shows the bundle, version code 2, as a draft on internal testing.
 */
export const LEFT_BUNDLE_ID = "job-left-bundle";
const leftBundle = new URLSearchParams(location.search).has("leftBundle")
  ? { id: LEFT_BUNDLE_ID, type: "play_bundle_upload", status: "failed", phase: "uploading_build", progress: 0.3, retryCount: 0, cancellable: false, createdAt: Date.now() - 60_000, updatedAt: Date.now() - 30_000, error: "Google Play 503: The service is currently unavailable." as string | undefined, recoveryAvailable: false }
  : null;
const playStatus = () => {
  const uploaded = leftBundle?.status === "completed";
  return {
    fetchedAt: Date.now(),
    tracks: [{ track: "internal", releases: [{ status: "completed", versionCodes: [1], notesLocales: [] }, ...(uploaded ? [{ status: "draft", versionCodes: [2], notesLocales: [] }] : [])] }],
    bundles: [...(uploaded ? [{ versionCode: 2, tracks: ["internal"] }] : []), { versionCode: 1, tracks: ["internal"] }],
  };
};

/**
 * "?failedPublish": an App Store screenshot publish that start-up resumed and that failed once App
 * Store Connect answered a placement with 500: of the two screenshots it replaces, one new one is
 * live. Its retry restores the two of before, as the desktop program does, and ends "cancelled" in
 * its rollback. The pull answers what the store holds at that moment.
 */
export const FAILED_PUBLISH_ID = "job-failed";
/** "?neverPulled": the App Store listing exists but was never loaded here; Refresh loads LISTING. */
const neverPulled = new URLSearchParams(location.search).has("neverPulled");
const failedPublish = new URLSearchParams(location.search).has("failedPublish")
  ? { id: FAILED_PUBLISH_ID, type: "asc_publish", status: "failed", phase: "deleting_existing", progress: 1, retryCount: 0, cancellable: false, createdAt: Date.now() - 60_000, updatedAt: Date.now() - 1_000, recoveryAvailable: true, error: "App Store Connect 500: An unexpected error occurred on the server side." as string | undefined }
  : null;
const screenshot = (name: string, order: number) => ({ id: name, displayType: "APP_IPHONE_67", downloadUrl: `https://example.com/${name}.png`, locale: "en-US", fileName: `${name}.png`, width: 1290, height: 2796, order });
/** What App Store Connect shows of the publish: one new screenshot while it stands failed, the two earlier ones once restored. */
let liveScreenshots = failedPublish ? [screenshot("new-1", 0)] : [];
const RESTORED = [screenshot("old-1", 0), screenshot("old-2", 1)];

const listedJobs = () => {
  if (leftUpload?.status === "running") Object.assign(leftUpload, { status: "completed", progress: 1 });
  if (resumedPublish && ++publishListings >= 3 && resumedPublish.status === "running") Object.assign(resumedPublish, { status: "completed", phase: "verifying", progress: 1, updatedAt: Date.now() });
  if (leftBundle?.status === "running") Object.assign(leftBundle, { status: "completed", progress: 1, updatedAt: Date.now() });
  if (failedPublish?.status === "running") {
    Object.assign(failedPublish, { status: "cancelled", progress: 1, recoveryAvailable: false, updatedAt: Date.now() });
    liveScreenshots = RESTORED;
  }
  return [leftUpload, leftBundle, resumedPublish, failedPublish].filter((job) => job !== null).map((job) => ({ ...job }));
};

const retryJob = (payload: unknown) => {
  const id = (payload as { input: { jobId: string } }).input.jobId;
  if (failedPublish?.id === id && failedPublish.status === "failed") {
    Object.assign(failedPublish, { status: "running", phase: "rolling_back", progress: 0.1, retryCount: 1, error: undefined, updatedAt: Date.now() });
    return { ...failedPublish };
  }
  if (leftBundle?.id === id && leftBundle.status === "failed") {
    Object.assign(leftBundle, { status: "running", phase: "uploading_build", progress: 0.02, retryCount: 1, error: undefined, updatedAt: Date.now() });
    return { ...leftBundle };
  }
  if (leftUpload?.status !== "failed") throw "Only a failed job can be retried";
  Object.assign(leftUpload, { status: "running", phase: "validating", progress: 0.02, retryCount: 1, error: undefined });
  return { ...leftUpload };
};

/** The App Store listing of "?failedPublish" (the same before and after) and "?neverPulled". */
export const LISTING = {
  locale: "en-US",
  name: "Habit Garden",
  subtitle: "Grow small habits",
  description: "Habit Garden turns your daily habits into a garden that grows.",
  promotionalText: "",
  keywords: "habits,garden",
  supportUrl: "https://example.com/support",
  marketingUrl: "",
  whatsNew: "",
};

const answers: Record<string, (payload: unknown) => unknown> = {
  get_asc_project_credential: () => "asc-1",
  get_play_project_credential: () => (leftBundle ? "play-1" : null),
  get_play_release_status: () => playStatus(),
  find_local_builds: () => [],
  list_jobs: () => listedJobs(),
  retry_job: retryJob,
  get_apple_release_status: () => {
    if (releaseControl.fails) throw "App Store Connect 404: The specified resource does not exist";
    return {
      fetchedAt: Date.now(),
      current: { id: "v2", versionString: "1.3", state: "PREPARE_FOR_SUBMISSION", phase: "draft" },
      builds: [{ id: "b7", buildNumber: "7", versionString: "1.3", processingState: "VALID", expired: false, uploadedAt: new Date(Date.now() - 3_600_000).toISOString() }],
    };
  },
  scan_splash_setup: () => SCAN,
  find_splash_logo: () => LOGO,
  find_project_icon: () => LOGO,
  write_splash_files: () => null,
  list_credentials: () => [
    { id: "asc-1", kind: "app_store_connect", label: "Team key", configured: true },
    ...(leftBundle ? [{ id: "play-1", kind: "google_play", label: "Play key", configured: true }] : []),
  ],
  list_asc_apps: () => [{ id: "app-1", name: "Habit Garden", bundleId: "com.example.garden", platform: "IOS" }],
  list_asc_versions: () => [
    { id: "v1", versionString: "1.2", platform: "IOS", state: "READY_FOR_SALE", editable: false },
    { id: "v2", versionString: "1.3", platform: "IOS", state: "PREPARE_FOR_SUBMISSION", editable: true },
  ],
  pull_asc_project: () =>
    failedPublish || neverPulled
      ? { appId: "app-1", versionId: "v2", fingerprint: `f-${liveScreenshots.length}`, pulledAt: Date.now(), localizations: [{ listing: LISTING, appInfoLocalizationId: "ail-en", versionLocalizationId: "vl-en" }], screenshots: liveScreenshots }
      : {
          appId: "app-1",
          versionId: "v2",
          fingerprint: "f",
          pulledAt: 0,
          localizations: [],
          screenshots: [1, 2, 3].map((order) => ({
            displayType: "APP_IPHONE_67",
            downloadUrl: `https://example.com/shot-${order}.png`,
            locale: "en-US",
            fileName: `shot-${order}.png`,
            width: 1290,
            height: 2796,
            order,
          })),
        },
  // One white pixel.
  download_asc_screenshot: () => "iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAIAAACQd1PeAAAADElEQVR4nGP4//8/AAX+Av4N70a4AAAAAElFTkSuQmCC",
  run_flutter_splash: () => "",
};

window.__TALVOY_BRIDGE__ = {
  invoke: async (command: string, payload: unknown) => (answers[command] ? answers[command]!(payload) : null),
  registerCallback: () => 1,
  unregisterCallback: () => {},
};

export const SAMPLE_LOGO = LOGO;
