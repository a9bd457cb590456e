import { AppIdentity } from "../store/identity";
import type * as T from "./types";

// Sample data of the demonstration back end. The texts are placeholders; no caller depends on them.

export const HOUR = 3_600_000;
export const MIB = 1_048_576;
export const UPLOAD_DURATION_MS = 3000;
const TIME_ZONE = "Europe/Berlin";
const ROOT = "/demo/sample-ios-app";

export const iso = (ms: number) => new Date(ms).toISOString();

export function sampleLocalBuilds(loadedAt: number): { apple: T.LocalBuild; play: T.LocalBuild } {
  return {
    apple: {
      path: `${ROOT}/build/Northstar.ipa`,
      fileName: "Northstar.ipa",
      kind: "ipa",
      size: 84 * MIB,
      modifiedAt: loadedAt - 2 * HOUR,
      versionName: "1.4.0",
      buildNumber: "54",
      appId: "app.demo",
      usesNonExemptEncryption: false,
    },
    play: {
      path: `${ROOT}/android/app/build/outputs/bundle/release/app-release.aab`,
      fileName: "app-release.aab",
      kind: "aab",
      size: 48 * MIB,
      modifiedAt: loadedAt - 72 * HOUR,
      versionName: "1.4.1",
      buildNumber: "54",
      appId: "app.demo",
    },
  };
}

export function downloadsBuild(now: number): T.LocalBuild {
  return {
    path: "/home/demo/Downloads/Demo-1.4.0.ipa",
    fileName: "Demo-1.4.0.ipa",
    kind: "ipa",
    size: 84 * MIB,
    modifiedAt: now - 24 * HOUR,
    versionName: "1.4.0",
    buildNumber: "55",
    appId: "app.demo",
    usesNonExemptEncryption: false,
  };
}

export const sampleAscApp: T.AscAppSummary = {
  id: "demo-app",
  name: "Northstar",
  bundleId: "com.example.northstar",
  platform: "IOS",
};

// The version being prepared: the one the sample release (Builds) prepares too.
export const sampleAscVersion = (): T.AscVersionSummary => ({
  id: "demo-version",
  versionString: "1.4.0",
  platform: "IOS",
  state: "PREPARE_FOR_SUBMISSION",
  editable: true,
});

export const sampleAscListing: T.AscListing = {
  locale: "en-US",
  name: "Northstar",
  subtitle: "Plan trips under the stars",
  description: "Northstar helps you find dark skies and plan a night out under the stars.",
  promotionalText: "New: forecasts for meteor showers.",
  keywords: "stars,astronomy,night sky,planner",
  supportUrl: "https://example.com/support",
  marketingUrl: "",
  whatsNew: "Bug fixes and a faster sky map.",
};

/** A 1 × 1 PNG: the bytes the demonstration answers for every store screenshot. */
export const SAMPLE_PNG_BASE64 =
  "iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mNkYPhfDwAChwGA60e6kgAAAABJRU5ErkJggg==";

/** Two 6.9-inch screenshots of the sample listing; their addresses are data URLs, so nothing is fetched. */
export function sampleAscScreenshots(locale: string): T.RemoteScreenshot[] {
  return [0, 1].map((order) => ({
    id: `demo-shot-${order + 1}`,
    setId: "demo-set-iphone",
    locale,
    displayType: "APP_IPHONE_67",
    fileName: `screen-${order + 1}.png`,
    width: 1290,
    height: 2796,
    downloadUrl: `data:image/png;base64,${SAMPLE_PNG_BASE64}`,
    order,
  }));
}

/** The steps a demonstration App Store publish walks through, one per listing of the jobs. */
export const ASC_PUBLISH_STEPS: readonly { phase: string; progress: number }[] = [
  { phase: "validating", progress: 0.05 },
  { phase: "uploading", progress: 0.3 },
  { phase: "deleting_existing", progress: 0.65 },
  { phase: "updating_metadata", progress: 0.85 },
  { phase: "verifying", progress: 1 },
];

/** The steps a demonstration Google Play publish walks through, one per listing of the jobs. */
export const PLAY_PUBLISH_STEPS: readonly { phase: string; progress: number }[] = [
  { phase: "validating", progress: 0.05 },
  { phase: "editing", progress: 0.3 },
  { phase: "uploading", progress: 0.6 },
  { phase: "committing", progress: 0.9 },
  { phase: "committing", progress: 1 },
];

export const samplePlayListing: T.PlayListingLocale = {
  locale: "en-US",
  title: "Northstar",
  shortDescription: "Plan trips under the stars.",
  fullDescription: "Northstar helps you find dark skies and plan a night out under the stars.",
  video: "",
  releaseNotes: "",
};

export const sampleGoogleAdsCustomers: T.GoogleAdsCustomer[] = [
  {
    id: "1234567890",
    descriptiveName: `${AppIdentity.name} Test Client`,
    currencyCode: "EUR",
    timeZone: TIME_ZONE,
    manager: false,
    testAccount: true,
    loginCustomerId: "0987654321",
  },
  {
    id: "1111111111",
    descriptiveName: "Production account (read-only)",
    currencyCode: "EUR",
    timeZone: TIME_ZONE,
    manager: false,
    testAccount: false,
  },
];

export const sampleAppleAdsOrgs: T.AppleAdsOrg[] = [
  {
    orgId: "777001",
    orgName: `${AppIdentity.name} Sandbox Org`,
    currency: "EUR",
    timeZone: TIME_ZONE,
    roleNames: ["API Account Manager"],
  },
  {
    orgId: "777002",
    orgName: `${AppIdentity.name} Live Org`,
    currency: "EUR",
    timeZone: TIME_ZONE,
    roleNames: ["API Account Manager"],
    paymentModel: "PAYG",
  },
];

export const sampleFolderScan: T.FolderScanResult = {
  rootName: "sample-ios-app",
  rootPath: ROOT,
  candidates: [
    { path: `${ROOT}/README.md`, displayPath: "README.md", size: 2840, selected: true, category: "readme" },
    { path: `${ROOT}/package.json`, displayPath: "package.json", size: 1420, selected: true, category: "manifest" },
    { path: `${ROOT}/app.json`, displayPath: "app.json", size: 928, selected: true, category: "app_config" },
    {
      path: `${ROOT}/locales/en.json`,
      displayPath: "locales/en.json",
      size: 5100,
      selected: false,
      category: "localization",
    },
  ],
};

export const sampleUser: T.AuthUser = {
  id: "demo-user",
  email: "demo@example.com",
  displayName: "Dana",
};

export const samplePolicyFile: T.ImportedPolicyFile = {
  fileName: "privacy-policy.md",
  content:
    "# Privacy Policy\n\nNorthstar does not collect personal data.\n\nContact: privacy@example.com\n",
};

export const PLACEHOLDER_PUBLIC_KEY =
  "-----BEGIN PUBLIC KEY-----\nDEMO-PLACEHOLDER-NOT-A-REAL-KEY\n-----END PUBLIC KEY-----\n";

export function sampleAppleRelease(loadedAt: number): T.AppleReleaseStatus {
  const build = (n: number, state: string, hoursAgo: number): T.AppleBuild => ({
    id: `build-${n}`,
    buildNumber: String(n),
    versionString: "1.4.0",
    uploadedAt: iso(loadedAt - hoursAgo * HOUR),
    processingState: state,
    expired: false,
  });
  const builds = [build(53, "PROCESSING", 0.2), build(52, "VALID", 2), { ...build(51, "VALID", 50), usesNonExemptEncryption: false }];
  return {
    live: {
      id: "version-132",
      versionString: "1.3.2",
      state: "READY_FOR_DISTRIBUTION",
      phase: "live",
      createdAt: iso(loadedAt - 700 * HOUR),
    },
    current: {
      id: "version-140",
      versionString: "1.4.0",
      state: "PREPARE_FOR_SUBMISSION",
      phase: "draft",
      releaseType: "MANUAL",
      createdAt: iso(loadedAt - 30 * HOUR),
    },
    builds,
    newestBuild: { ...builds[0]! },
    fetchedAt: loadedAt,
  };
}

export function samplePlayRelease(loadedAt: number): T.PlayReleaseStatus {
  return {
    tracks: [
      { track: "production", releases: [{ name: "1.3.2", versionCodes: [50], status: "completed", notesLocales: ["en-US"] }] },
      { track: "internal", releases: [{ name: "1.4.0", versionCodes: [52], status: "completed", notesLocales: ["en-US"] }] },
    ],
    bundles: [
      { versionCode: 53, name: "1.4.1", tracks: [] },
      { versionCode: 52, name: "1.4.0", tracks: ["internal"] },
      { versionCode: 50, name: "1.3.2", tracks: ["production"] },
    ],
    fetchedAt: loadedAt,
  };
}

/** A month of made-up daily figures for a campaign, the same on every call. */
export const sampleCampaignReport = (campaignId: string, endDate: string): T.GoogleAdsMetric[] => {
  const seed = [...campaignId].reduce((a, c) => a + c.charCodeAt(0), 0);
  const end = Date.parse(`${endDate}T00:00:00Z`);
  return Array.from({ length: 30 }, (_, i) => {
    const impressions = 200 + ((seed * (i + 3)) % 180);
    const clicks = Math.round(impressions * 0.06);
    const conversions = Math.round(clicks * 0.4);
    return { date: iso(end - i * 86_400_000).slice(0, 10), impressions, clicks, costMicros: clicks * 450_000, conversions };
  });
};
