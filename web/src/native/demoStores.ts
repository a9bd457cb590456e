// The demonstration's store listings: App Store Connect and Google Play apps, pulls, and publish
// plans whose execution starts a publish job.
import type * as T from "./types";
import { copy, fail, type DemoCommands, type DemoContext } from "./demoContext";
import {
  ASC_PUBLISH_STEPS,
  PLAY_PUBLISH_STEPS,
  SAMPLE_PNG_BASE64,
  sampleAscApp,
  sampleAscListing,
  sampleAscScreenshots,
  sampleAscVersion,
  samplePlayListing,
} from "./demoSamples";
import type { DemoJobs } from "./demoJobs";

const PLAY_TEXT_FIELDS = ["title", "shortDescription", "fullDescription", "video", "releaseNotes"] as const;

export function demoStoreCommands({ now, uuid }: DemoContext, jobs: Pick<DemoJobs, "startPublish">) {
  const ascVersions: T.AscVersionSummary[] = [sampleAscVersion()];
  const ascPlans = new Map<string, T.AscPublishPlan>();
  const playPlans = new Map<string, T.PlayPublishPlan>();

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

  return {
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
      return copy(jobs.startPublish("asc_publish", ASC_PUBLISH_STEPS));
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
      return copy(jobs.startPublish("play_publish", PLAY_PUBLISH_STEPS));
    },
  } satisfies DemoCommands;
}
