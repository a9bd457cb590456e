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
const listedJobs = () => {
  if (leftUpload?.status === "running") Object.assign(leftUpload, { status: "completed", progress: 1 });
  if (resumedPublish && ++publishListings >= 3 && resumedPublish.status === "running") Object.assign(resumedPublish, { status: "completed", phase: "verifying", progress: 1, updatedAt: Date.now() });
  return [...(leftUpload ? [{ ...leftUpload }] : []), ...(resumedPublish ? [{ ...resumedPublish }] : [])];
};

const answers: Record<string, (payload: unknown) => unknown> = {
  get_asc_project_credential: () => "asc-1",
  get_play_project_credential: () => null,
  find_local_builds: () => [],
  list_jobs: () => listedJobs(),
  retry_job: () => {
    if (leftUpload?.status !== "failed") throw "Only a failed job can be retried";
    Object.assign(leftUpload, { status: "running", phase: "validating", progress: 0.02, retryCount: 1, error: undefined });
    return { ...leftUpload };
  },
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
  list_credentials: () => [{ id: "asc-1", kind: "app_store_connect", label: "Team key", configured: true }],
  list_asc_apps: () => [{ id: "app-1", name: "Habit Garden", bundleId: "com.example.garden", platform: "IOS" }],
  list_asc_versions: () => [
    { id: "v1", versionString: "1.2", platform: "IOS", state: "READY_FOR_SALE", editable: false },
    { id: "v2", versionString: "1.3", platform: "IOS", state: "PREPARE_FOR_SUBMISSION", editable: true },
  ],
  pull_asc_project: () => ({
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
  }),
  run_flutter_splash: () => "",
};

window.__TALVOY_BRIDGE__ = {
  invoke: async (command: string, payload: unknown) => (answers[command] ? answers[command]!(payload) : null),
  registerCallback: () => 1,
  unregisterCallback: () => {},
};

export const SAMPLE_LOGO = LOGO;
