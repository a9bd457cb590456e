import type { CommandOperations } from "./operations";
import type * as T from "./types";
import {
  ASC_PUBLISH_STEPS,
  PLAY_PUBLISH_STEPS,
  PLACEHOLDER_PUBLIC_KEY,
  SAMPLE_PNG_BASE64,
  UPLOAD_DURATION_MS,
  downloadsBuild,
  iso,
  sampleAppleAdsOrgs,
  sampleAppleRelease,
  sampleAscApp,
  sampleAscListing,
  sampleAscScreenshots,
  sampleAscVersion,
  sampleFolderScan,
  sampleGoogleAdsCustomers,
  sampleLocalBuilds,
  samplePlayListing,
  samplePlayRelease,
  samplePolicyFile,
  sampleUser,
} from "./demoSamples";

export interface DemoOptions {
  /** Milliseconds since the Unix epoch; the demo never reads the clock otherwise. */
  now?: () => number;
  uuid?: () => string;
  /**
   * Jobs an earlier run left behind, listed as after a restart. A failed one can be retried: it
   * runs again and has completed by the next listing; an App Store publish with a recovery copy
   * is restored instead, as the desktop program does, and ends "cancelled" in its rollback.
   * Without them no job can be retried.
   */
  jobs?: T.NativeJob[];
}

interface UploadRecord {
  job: T.NativeJob;
  startedAt: number;
  build: T.LocalBuild;
  store: T.StartBuildUploadInput["store"];
  track?: string;
}

const copy = <V>(value: V): V => structuredClone(value);
const PLAY_TEXT_FIELDS = ["title", "shortDescription", "fullDescription", "video", "releaseNotes"] as const;
const filled = (text: string | undefined) => (text ?? "").trim() !== "";

function fail(message: string): never {
  throw new Error(message);
}

/**
 * Answers every command-client operation from sample data held in memory, so the interface can be
 * walked through in an ordinary browser. Uploads advance only when jobs are listed, the review only
 * when the App Store status is read: there are no timers.
 */
export function createDemoBackend(options: DemoOptions = {}): CommandOperations {
  const now = options.now ?? (() => Date.now());
  const uuid = options.uuid ?? (() => crypto.randomUUID());
  const loadedAt = now();
  const localBuilds = sampleLocalBuilds(loadedAt);
  const leftJobs = new Map((options.jobs ?? []).map((job) => [job.id, copy(job)]));

  const credentials: T.CredentialSummary[] = [];
  const bindings = {
    asc: new Map<string, string>(),
    play: new Map<string, string>(),
    googleAds: new Map<string, string>(),
    appleAds: new Map<string, string>(),
  };
  let googleCampaigns: T.GoogleAdsCampaignRemote[] = [];
  let appleCampaigns: T.AppleAdsCampaignRemote[] = [];
  const appleKeywords = new Map<string, T.AppleAdsKeywordSets>();
  let pendingKey: T.AppleAdsGeneratedKey | null = null;
  const projectFiles = new Map<string, string>();
  const ascVersions: T.AscVersionSummary[] = [sampleAscVersion()];
  const apple = sampleAppleRelease(loadedAt);
  let statusRequests = 0;
  const play = samplePlayRelease(loadedAt);
  const uploads = new Map<string, UploadRecord>();
  /** Store publish jobs: each listing of the jobs moves them one step. */
  const publishes = new Map<string, { job: T.NativeJob; step: number; steps: readonly { phase: string; progress: number }[] }>();
  const ascPlans = new Map<string, T.AscPublishPlan>();
  const playPlans = new Map<string, T.PlayPublishPlan>();

  const addCredential = (summary: T.CredentialSummary) => {
    credentials.push(summary);
    return summary;
  };
  const bind = (map: Map<string, string>) => async (input: T.BindProjectInput) => {
    map.set(input.projectId, input.credentialId);
    return null;
  };
  const lookup = (map: Map<string, string>) => async (projectId: string) => map.get(projectId) ?? null;
  const unbind = (map: Map<string, string>) => async (projectId: string) => {
    map.delete(projectId);
    return null;
  };

  const newJob = (fields: Partial<T.NativeJob> & Pick<T.NativeJob, "id" | "type">): T.NativeJob => ({
    status: "running",
    phase: "validating",
    progress: 0.08,
    retryCount: 0,
    cancellable: true,
    createdAt: now(),
    updatedAt: now(),
    recoveryAvailable: false,
    ...fields,
  });

  const plan = (fingerprint: string, locales: string[]): T.PublishPlan => ({
    id: uuid(),
    operations: locales.map((locale) => ({
      id: uuid(),
      kind: "metadata_update",
      locale,
      destructive: false,
      summary: "Update localized metadata",
    })),
    warnings: [],
    remoteFingerprint: fingerprint,
    expiresAt: now() + 15 * 60_000,
  });

  /** The text updates of a Google Play plan, as the desktop program plans them: each field that differs from the pulled listing, byte for byte. */
  const playTextUpdates = (local: T.PlayListingLocale): T.PublishOperation[] => {
    const remote = local.locale === samplePlayListing.locale ? samplePlayListing : undefined;
    return PLAY_TEXT_FIELDS.filter((field) => local[field] !== (remote?.[field] ?? "")).map((field) => ({
      id: uuid(),
      kind: "metadata_update",
      locale: local.locale,
      destructive: false,
      summary: `Update ${field}`,
      field,
      before: remote?.[field] ?? "",
      after: local[field],
    }));
  };

  const advancePublish = (publish: { job: T.NativeJob; step: number; steps: readonly { phase: string; progress: number }[] }) => {
    const { job, steps } = publish;
    if (job.status !== "running") return;
    publish.step = Math.min(publish.step + 1, steps.length - 1);
    const step = steps[publish.step]!;
    job.phase = step.phase;
    job.progress = step.progress;
    job.updatedAt = now();
    if (step.progress >= 1) {
      job.status = "completed";
      job.cancellable = false;
    } else if (publish.step > 0) {
      job.cancellable = false;
    }
  };

  /** A retried job's end: a restore leaves the publish "cancelled" in its rollback, anything else completes. */
  const finishRetry = (job: T.NativeJob) => {
    const restored = job.phase === "rolling_back";
    Object.assign(job, { status: restored ? "cancelled" : "completed", progress: 1, cancellable: false, recoveryAvailable: false, updatedAt: now() });
  };

  const releaseCurrentVersion = () => {
    if (!apple.current) return;
    apple.live = { ...apple.current, phase: "live", state: "READY_FOR_DISTRIBUTION" };
    delete apple.current;
    apple.builds = [];
  };

  const advanceReview = () => {
    const current = apple.current;
    if (current?.phase === "waiting") {
      current.phase = "in_review";
      current.state = "IN_REVIEW";
      if (apple.submission) apple.submission.state = "IN_REVIEW";
    } else if (current?.phase === "in_review") {
      delete apple.submission;
      if (current.releaseType === "AFTER_APPROVAL") {
        releaseCurrentVersion();
      } else {
        current.phase = "pending_release";
        current.state = "PENDING_DEVELOPER_RELEASE";
      }
    }
  };

  const publishUpload = (upload: UploadRecord) => {
    const buildNumber = upload.build.buildNumber ?? "0";
    if (upload.store === "apple") {
      const id = `build-${buildNumber}`;
      let build = apple.builds.find((b) => b.id === id);
      if (!build) {
        build = {
          id,
          buildNumber,
          versionString: upload.build.versionName ?? "1.4.0",
          uploadedAt: iso(now()),
          processingState: "PROCESSING",
          expired: false,
        };
        apple.builds.unshift(build);
      }
      apple.newestBuild = build;
      statusRequests = 0;
    } else {
      const versionCode = Number(buildNumber);
      const trackName = upload.track ?? "internal";
      if (!play.bundles.some((b) => b.versionCode === versionCode)) {
        const bundle: T.PlayBundle = { versionCode, tracks: [trackName] };
        if (upload.build.versionName) bundle.name = upload.build.versionName;
        play.bundles.unshift(bundle);
      }
      // As Google Play holds it after the upload's edit: the bundle waits on its track as the one draft there.
      const draft: T.PlayRelease = { versionCodes: [versionCode], status: "draft", notesLocales: [] };
      const track = play.tracks.find((t) => t.track === trackName);
      if (track) track.releases = [...track.releases.filter((r) => r.status !== "draft"), draft];
      else play.tracks.push({ track: trackName, releases: [draft] });
    }
  };

  const advanceUpload = (upload: UploadRecord) => {
    const { job } = upload;
    if (job.status !== "running") return;
    job.progress = Math.min(1, (now() - upload.startedAt) / UPLOAD_DURATION_MS);
    job.updatedAt = now();
    if (job.progress >= 1) {
      job.status = "completed";
      job.cancellable = false;
      publishUpload(upload);
    } else if (job.progress > 0.85) {
      job.phase = upload.store === "apple" ? "apple_processing" : "committing";
    }
  };

  const imageAssets = (input: T.GoogleAdsCampaignDraft, base: string, t: string): T.GoogleAdsImageAsset[] =>
    input.images.map((image, index) => ({
      assetId: image.assetId,
      resourceName: `${base}/assets/${t}${index}`,
      name: image.name,
      width: image.width,
      height: image.height,
    }));
  /** A month of made-up daily figures for a campaign, the same on every call. */
  const sampleReport = (campaignId: string, endDate: string): T.GoogleAdsMetric[] => {
    const seed = [...campaignId].reduce((a, c) => a + c.charCodeAt(0), 0);
    const end = Date.parse(`${endDate}T00:00:00Z`);
    return Array.from({ length: 30 }, (_, i) => {
      const impressions = 200 + ((seed * (i + 3)) % 180);
      const clicks = Math.round(impressions * 0.06);
      const conversions = Math.round(clicks * 0.4);
      return { date: iso(end - i * 86_400_000).slice(0, 10), impressions, clicks, costMicros: clicks * 450_000, conversions };
    });
  };

  const keyword = (input: T.AppleAdsKeywordInput, adGroupId: string): T.AppleAdsKeyword => {
    const out: T.AppleAdsKeyword = {
      id: String(Math.floor(Math.random() * 1e9)),
      adGroupId,
      text: input.text,
      matchType: input.matchType,
      status: input.status,
      deleted: false,
    };
    if (input.bidAmount !== undefined) out.bidAmount = input.bidAmount;
    return out;
  };
  const keywordSets = (
    input: { keywords?: T.AppleAdsKeywordInput[]; negativeKeywords?: T.AppleAdsKeywordInput[] },
    adGroupId: string,
  ): T.AppleAdsKeywordSets => ({
    keywords: (input.keywords ?? []).map((k) => keyword(k, adGroupId)),
    negativeKeywords: (input.negativeKeywords ?? []).map((k) => keyword(k, adGroupId)),
  });

  return {
    // Project folder and files
    chooseProjectFolder: async () => sampleFolderScan,
    readApprovedFiles: async (paths) =>
      paths.map((path) => ({ path, content: `Approved preview content for ${path}` })),
    pickProjectFolder: async () => "/demo/sample-ios-app",
    pickProjectFile: async () => "docs/privacy.md",
    findProjectIcon: async () => null,
    applicationsFolderIcon: async () => null,
    findSplashLogo: async () => null,
    scanSplashSetup: async () => ({
      appJson: [],
      appConfig: [],
      pubspec: [],
      splashYaml: [],
      storyboards: [],
      assetCatalogs: [],
    }),
    readAppManifests: async () => [],
    readInstallerConfigs: async () => [],
    writeSplashFiles: async () => null,
    runFlutterSplash: async () => "",
    readProjectFile: async ({ path }) => {
      const content = projectFiles.get(path);
      return content === undefined ? { content: null, exists: false } : { content, exists: true };
    },
    writeProjectFile: async ({ path, content }) => {
      projectFiles.set(path, content);
      return null;
    },
    scanAppLinkFiles: async () => [],
    writeAppLinkFiles: async () => null,
    importPolicyFile: async () => samplePolicyFile,

    // Credentials and keys
    saveAscCredential: async (input) =>
      addCredential({
        id: uuid(),
        kind: "app_store_connect",
        label: input.label,
        configured: Boolean(input.keyId) && Boolean(input.privateKeyPem),
      }),
    saveGooglePlayCredential: async (input) =>
      addCredential({
        id: `google_play:${uuid()}`,
        kind: "google_play",
        label: input.label,
        configured: filled(input.serviceAccountJson),
      }),
    connectGoogleAds: async (input) =>
      addCredential({
        id: `google_ads:${uuid()}`,
        kind: "google_ads",
        label: input.label,
        configured: filled(input.developerToken) && filled(input.oauthClientJson),
      }),
    saveAppleAdsCredential: async (input) => {
      pendingKey = null;
      return addCredential({
        id: `apple_ads:${uuid()}`,
        kind: "apple_ads",
        label: input.label,
        configured: filled(input.clientId) && filled(input.teamId) && filled(input.keyId),
      });
    },
    listCredentials: async () => [...credentials],
    disconnectGoogleAds: async (credentialId) => removeCredential(credentialId),
    disconnectAppleAds: async (credentialId) => removeCredential(credentialId),
    generateAppleAdsKey: async () => {
      pendingKey = { keyRef: "apple_ads_pending", publicKeyPem: PLACEHOLDER_PUBLIC_KEY };
      return pendingKey;
    },
    pendingAppleAdsKey: async () => pendingKey,

    // Bindings
    bindAscProject: bind(bindings.asc),
    getAscProjectCredential: lookup(bindings.asc),
    bindPlayProject: bind(bindings.play),
    getPlayProjectCredential: lookup(bindings.play),
    bindGoogleAdsProject: bind(bindings.googleAds),
    getGoogleAdsProjectCredential: lookup(bindings.googleAds),
    unbindGoogleAdsProject: unbind(bindings.googleAds),
    bindAppleAdsProject: bind(bindings.appleAds),
    getAppleAdsProjectCredential: lookup(bindings.appleAds),
    unbindAppleAdsProject: unbind(bindings.appleAds),

    // App Store Connect
    testAscConnection: async () => sampleAscApp,
    listAscApps: async () => [sampleAscApp],
    ascTeamId: async () => null,
    listAscVersions: async () => ascVersions,
    createAscVersion: async (input) => {
      const version: T.AscVersionSummary = {
        id: uuid(),
        versionString: input.versionString,
        platform: "IOS",
        state: "PREPARE_FOR_SUBMISSION",
        editable: true,
      };
      ascVersions.push(version);
      return version;
    },
    pullAscProject: async (input) => ({
      appId: input.appId,
      versionId: input.versionId,
      fingerprint: "demo-remote-fingerprint",
      pulledAt: Math.floor(now() / 1000) * 1000,
      localizations: [
        { listing: { ...sampleAscListing }, appInfoLocalizationId: "demo-info-loc", versionLocalizationId: "demo-version-loc" },
      ],
      screenshots: sampleAscScreenshots(sampleAscListing.locale),
    }),
    downloadAscScreenshot: async () => SAMPLE_PNG_BASE64,
    planAscPublish: async (input) => {
      const made: T.AscPublishPlan = {
        ...plan(
          input.expectedRemoteFingerprint,
          input.locales.map((entry) => entry.listing.locale),
        ),
        keptScreenshotSets: [],
      };
      ascPlans.set(made.id, made);
      return copy(made);
    },
    executeAscPublish: async (planId) => {
      if (!ascPlans.has(planId)) fail("This publish plan has expired. Check the changes again.");
      ascPlans.delete(planId);
      const job = newJob({ id: uuid(), type: "asc_publish", phase: "validating", progress: 0.05 });
      publishes.set(job.id, { job, step: 0, steps: ASC_PUBLISH_STEPS });
      return copy(job);
    },

    // Google Play
    testPlayConnection: async (input) => ({ packageName: input.packageName, name: "Northstar", defaultLanguage: "en-US" }),
    pullPlayProject: async (input) => ({
      packageName: input.packageName,
      fingerprint: "demo-play-fingerprint",
      pulledAt: now(),
      localizations: [{ listing: samplePlayListing }],
      images: [],
    }),
    downloadPlayImage: async () => "",
    planPlayPublish: async (input) => {
      const base = { ...plan(input.expectedRemoteFingerprint, []), operations: input.locales.flatMap(playTextUpdates) };
      const sets = [...new Set(input.artifacts.map((a) => `${a.locale}/${a.imageType}`))];
      const made: T.PlayPublishPlan = {
        ...base,
        operations: [
          ...base.operations,
          ...sets.map((set) => {
            const [locale, imageType] = set.split("/") as [string, string];
            const count = input.artifacts.filter((a) => `${a.locale}/${a.imageType}` === set).length;
            // Worded as the native plan words it.
            const summary = imageType === "featureGraphic" ? "Replace the feature graphic" : `Replace ${imageType} with ${count} rendered images`;
            return { id: uuid(), kind: "image_replace", locale, destructive: true, summary, field: imageType };
          }),
        ],
        keptImageSets: [],
      };
      playPlans.set(made.id, made);
      return copy(made);
    },
    executePlayPublish: async (planId) => {
      if (!playPlans.has(planId)) fail("This publish plan has expired. Check the changes again.");
      playPlans.delete(planId);
      const job = newJob({ id: uuid(), type: "play_publish", phase: "validating", progress: 0.05 });
      publishes.set(job.id, { job, step: 0, steps: PLAY_PUBLISH_STEPS });
      return copy(job);
    },

    // App Store release
    getAppleReleaseStatus: async () => {
      advanceReview();
      statusRequests += 1;
      if (statusRequests > 2) {
        for (const build of apple.builds) {
          if (build.processingState === "PROCESSING") build.processingState = "VALID";
        }
      }
      apple.fetchedAt = now();
      return copy(apple);
    },
    submitAppleReview: async (input) => {
      const build = apple.builds.find((b) => b.id === input.buildId);
      const current = apple.current;
      if (!build || !current) fail("App Store Connect 404: not found");
      if (build.usesNonExemptEncryption === undefined) {
        if (input.usesNonExemptEncryption === undefined || input.usesNonExemptEncryption === null) {
          return { submitted: false, issues: [{ kind: "export_compliance", detail: "" }] };
        }
        build.usesNonExemptEncryption = input.usesNonExemptEncryption;
      }
      if (build.buildNumber === "51") {
        return {
          submitted: false,
          issues: [
            { kind: "app_privacy", detail: "You must answer the app privacy questions." },
            { kind: "age_rating", detail: "The age rating is not complete." },
          ],
          status: copy(apple),
        };
      }
      current.build = copy(build);
      current.releaseType = input.releaseType;
      current.phase = "waiting";
      current.state = "WAITING_FOR_REVIEW";
      apple.submission = { id: "submission-1", state: "WAITING_FOR_REVIEW", submittedAt: iso(now()) };
      return { submitted: true, issues: [], status: copy(apple) };
    },
    cancelAppleReview: async () => {
      if (apple.current) {
        apple.current.phase = "draft";
        apple.current.state = "PREPARE_FOR_SUBMISSION";
      }
      delete apple.submission;
      return copy(apple);
    },
    releaseAppleVersion: async () => {
      releaseCurrentVersion();
      return copy(apple);
    },

    // Google Play release
    getPlayReleaseStatus: async () => {
      play.fetchedAt = now();
      return copy(play);
    },
    releasePlayBundle: async (input) => {
      const percent = input.rolloutPercent ?? 100;
      const bundle = play.bundles.find((b) => b.versionCode === input.versionCode);
      const release: T.PlayRelease = {
        versionCodes: [input.versionCode],
        status: input.asDraft ? "draft" : percent < 100 ? "inProgress" : "completed",
        notesLocales: ["en-US"],
      };
      if (bundle?.name !== undefined) release.name = bundle.name;
      if (percent < 100 && !input.asDraft) release.userFraction = percent / 100;
      const track = play.tracks.find((t) => t.track === input.track);
      if (track) track.releases = [release];
      else play.tracks.push({ track: input.track, releases: [release] });
      if (bundle && !bundle.tracks.includes(input.track)) bundle.tracks.push(input.track);
      return { released: true, status: copy(play) };
    },
    updatePlayRollout: async (input) => {
      const production = play.tracks.find((t) => t.track === "production");
      const staged = production?.releases.find((r) => r.status === "inProgress" || r.status === "halted");
      if (!staged) fail("There is no staged rollout to change");
      if (input.action === "complete") {
        staged.status = "completed";
        delete staged.userFraction;
      } else if (input.action === "halt") {
        staged.status = "halted";
      } else if (input.action === "resume") {
        staged.status = "inProgress";
      } else {
        staged.status = "inProgress";
        staged.userFraction = (input.percent ?? 50) / 100;
      }
      return { released: true, status: copy(play) };
    },

    // Builds and jobs
    findLocalBuilds: async (input) => {
      const found = input.downloads ? [downloadsBuild(now())] : [localBuilds.apple, localBuilds.play];
      return input.kind ? found.filter((b) => b.kind === input.kind) : found;
    },
    pickBuildFile: async ({ kind }) => (kind === "ipa" ? localBuilds.apple : kind === "aab" ? localBuilds.play : null),
    startBuildUpload: async (input) => {
      const build =
        [localBuilds.apple, localBuilds.play].find((b) => b.path === input.path) ?? downloadsBuild(now());
      const job = newJob({
        id: uuid(),
        type: input.store === "apple" ? "asc_build_upload" : "play_bundle_upload",
        phase: "uploading_build",
        progress: 0.02,
      });
      const record: UploadRecord = { job, startedAt: now(), build, store: input.store };
      if (input.track !== undefined) record.track = input.track;
      uploads.set(job.id, record);
      return copy(job);
    },
    listJobs: async () => {
      for (const upload of uploads.values()) advanceUpload(upload);
      for (const publish of publishes.values()) advancePublish(publish);
      for (const job of leftJobs.values()) if (job.status === "running" && job.retryCount > 0) finishRetry(job);
      return [...[...uploads.values(), ...publishes.values()].map((u) => u.job), ...leftJobs.values()].map(copy);
    },
    retryJob: async (jobId) => {
      const job = leftJobs.get(jobId);
      if (job?.status !== "failed") fail("No failed demo job");
      delete job.error;
      const restores = job.type === "asc_publish" && job.recoveryAvailable;
      Object.assign(job, { status: "running", phase: restores ? "rolling_back" : "validating", progress: restores ? 0.1 : 0.02, retryCount: job.retryCount + 1, cancellable: !restores, updatedAt: now() });
      return copy(job);
    },
    cancelJob: async (jobId) => {
      const upload = uploads.get(jobId) ?? publishes.get(jobId);
      if (!upload) {
        return newJob({ id: jobId, type: "asc_publish", status: "cancelled", cancellable: false });
      }
      upload.job.status = "cancelled";
      upload.job.cancellable = false;
      return copy(upload.job);
    },

    // Google Ads
    listGoogleAdsCustomers: async () => sampleGoogleAdsCustomers,
    listGoogleAdsCampaigns: async (input) =>
      googleCampaigns.filter((c) => c.appId === input.appId).map((c) => ({ ...copy(c), managed: false })),
    createGoogleAdsCampaign: async (input) => {
      const t = String(now());
      const base = `customers/${input.customerId}`;
      const campaign: T.GoogleAdsCampaignRemote = {
        id: t,
        resourceName: `${base}/campaigns/${t}`,
        budgetResourceName: `${base}/campaignBudgets/${t}`,
        adGroupResourceName: `${base}/adGroups/${t}`,
        adResourceName: `${base}/adGroupAds/${t}~${t}`,
        name: input.name,
        appId: input.appId,
        status: "PAUSED",
        budgetMicros: input.budgetMicros,
        targetCpaMicros: input.targetCpaMicros,
        managed: true,
        locationIds: input.locationIds,
        languageIds: input.languageIds,
        headlines: input.headlines,
        descriptions: input.descriptions,
        imageAssets: imageAssets(input, base, t),
      };
      googleCampaigns = [campaign, ...googleCampaigns];
      return { campaign: copy(campaign), completedSteps: ["budget", "campaign", "targeting", "ad_group", "ad"] };
    },
    updateGoogleAdsCampaign: async (input) => {
      const campaign = googleCampaigns.find((c) => c.resourceName === input.campaignResourceName);
      if (!campaign) fail("Demo campaign not found");
      Object.assign(campaign, {
        name: input.name,
        budgetMicros: input.budgetMicros,
        targetCpaMicros: input.targetCpaMicros,
        locationIds: input.locationIds,
        languageIds: input.languageIds,
      });
      if (input.replaceAd) {
        Object.assign(campaign, {
          headlines: input.headlines,
          descriptions: input.descriptions,
          adResourceName: `${input.adGroupResourceName}~${now()}`,
          imageAssets: imageAssets(input, `customers/${input.customerId}`, String(now())),
        });
      }
      return { campaign: copy(campaign), completedSteps: input.replaceAd ? ["budget", "campaign", "targeting", "creative"] : ["budget", "campaign", "targeting"] };
    },
    setGoogleAdsCampaignStatus: async (input) => {
      const campaign = googleCampaigns.find((c) => c.resourceName === input.campaignResourceName);
      if (campaign) campaign.status = input.status;
      return null;
    },
    getGoogleAdsCampaignReport: async () => [],

    // Apple Ads
    listAppleAdsOrgs: async () => sampleAppleAdsOrgs,
    listAppleAdsCampaigns: async (input) =>
      appleCampaigns.filter((c) => c.adamId === input.adamId && c.orgId === input.orgId).map((c) => ({ ...copy(c), managed: false })),
    createAppleAdsCampaign: async (input) => {
      const t = String(now());
      const org = sampleAppleAdsOrgs.find((o) => o.orgId === input.orgId);
      const campaign: T.AppleAdsCampaignRemote = {
        id: t,
        orgId: input.orgId,
        adamId: input.adamId,
        currency: input.currency,
        name: input.name,
        dailyBudgetAmount: input.dailyBudgetAmount,
        countriesOrRegions: input.countriesOrRegions,
        adChannelType: input.adChannelType,
        supplySources: input.supplySources,
        billingEvent: input.billingEvent,
        biddingStrategy: input.biddingStrategy,
        adGroupName: input.adGroupName,
        defaultBidAmount: input.defaultBidAmount,
        status: "PAUSED",
        adGroupId: `${t}1`,
        displayStatus: "PAUSED",
        servingStatus: "NOT_RUNNING",
        servingStateReasons: org?.paymentModel ? ["PAUSED_BY_USER"] : ["NO_PAYMENT_METHOD_ON_FILE"],
        managed: true,
      };
      if (input.targetCpaAmount !== undefined) campaign.targetCpaAmount = input.targetCpaAmount;
      appleCampaigns = [campaign, ...appleCampaigns];
      const sets = keywordSets(input, `${t}1`);
      appleKeywords.set(campaign.id, sets);
      return { campaign: copy(campaign), ...sets, completedSteps: ["campaign", "adGroup", "keywords"] };
    },
    updateAppleAdsCampaign: async (input) => {
      const campaign = appleCampaigns.find((c) => c.id === input.campaignId);
      if (!campaign) fail("Demo campaign not found");
      Object.assign(campaign, {
        name: input.name,
        dailyBudgetAmount: input.dailyBudgetAmount,
        countriesOrRegions: input.countriesOrRegions,
        biddingStrategy: input.biddingStrategy,
        targetCpaAmount: input.targetCpaAmount,
        adGroupName: input.adGroupName,
        defaultBidAmount: input.defaultBidAmount,
        status: input.status,
      });
      const sets = keywordSets(input, input.adGroupId);
      appleKeywords.set(campaign.id, sets);
      return { campaign: copy(campaign), ...sets, completedSteps: ["campaign", "adGroup", "keywords"] };
    },
    setAppleAdsCampaignStatus: async (input) => {
      const campaign = appleCampaigns.find((c) => c.id === input.campaignId);
      if (campaign) campaign.status = input.status;
      return null;
    },
    syncAppleAdsKeywords: async (input) => {
      const sets = keywordSets(input, input.adGroupId);
      appleKeywords.set(input.campaignId, sets);
      return sets;
    },
    setAppleAdsKeywordStatus: async (input) => {
      const found = appleKeywords.get(input.campaignId)?.keywords.find((k) => k.id === input.keywordId);
      if (found) found.status = input.status;
      return null;
    },
    getAppleAdsCampaignReport: async (input) => sampleReport(input.campaignId, input.endDate),

    // Sign-in
    authStart: async () => null,
    authHandleCallback: async () => sampleUser,
    authGetCurrentUser: async () => sampleUser,
    authGetAccessToken: async () => null,
    authSignOut: async () => null,
  };

  async function removeCredential(credentialId: string): Promise<null> {
    const index = credentials.findIndex((c) => c.id === credentialId);
    if (index >= 0) credentials.splice(index, 1);
    return null;
  }
}
