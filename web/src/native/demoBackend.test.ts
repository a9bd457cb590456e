import { describe, expect, it } from "vitest";
import { sampleAscListing, samplePlayListing } from "./demoSamples";
import { createDemoBackend } from "./demoBackend";

const T0 = Date.UTC(2026, 0, 10, 12);

function demo() {
  let now = T0;
  let n = 0;
  const backend = createDemoBackend({ now: () => now, uuid: () => `uuid-${++n}` });
  return { backend, advance: (ms: number) => (now += ms) };
}

const appleInput = { credentialId: "c", appId: "a" };
const versionInput = { ...appleInput, versionId: "version-demo" };
const uploadInput = { credentialId: "c", app: "a" };
const playInput = { credentialId: "c", packageName: "app.demo" };

describe("demo App Store release", () => {
  it("turns build 53 valid on the third status request", async () => {
    const { backend } = demo();
    const states = [];
    for (let i = 0; i < 3; i++) {
      const status = await backend.getAppleReleaseStatus(appleInput);
      states.push(status.builds.find((b) => b.buildNumber === "53")?.processingState);
    }
    expect(states).toEqual(["PROCESSING", "PROCESSING", "VALID"]);
  });

  it("walks a release after approval to live in two status requests", async () => {
    const { backend } = demo();
    const outcome = await backend.submitAppleReview({
      ...versionInput,
      buildId: "build-52",
      usesNonExemptEncryption: false,
      releaseType: "AFTER_APPROVAL",
    });
    expect(outcome).toMatchObject({ submitted: true, issues: [], status: { current: { phase: "waiting" } } });
    expect((await backend.getAppleReleaseStatus(appleInput)).current?.phase).toBe("in_review");
    const after = await backend.getAppleReleaseStatus(appleInput);
    expect(after.live).toMatchObject({ versionString: "1.4.0", phase: "live", state: "READY_FOR_DISTRIBUTION" });
    expect(after.current).toBeUndefined();
    expect(after.submission).toBeUndefined();
    expect(after.builds).toEqual([]);
  });

  it("stops a manual release at pending release until it is released", async () => {
    const { backend } = demo();
    await backend.submitAppleReview({ ...versionInput, buildId: "build-52", usesNonExemptEncryption: false, releaseType: "MANUAL" });
    await backend.getAppleReleaseStatus(appleInput);
    await backend.getAppleReleaseStatus(appleInput);
    const pending = await backend.getAppleReleaseStatus(appleInput);
    expect(pending.current).toMatchObject({ phase: "pending_release", state: "PENDING_DEVELOPER_RELEASE" });
    const released = await backend.releaseAppleVersion(versionInput);
    expect(released.live?.versionString).toBe("1.4.0");
    expect(released.current).toBeUndefined();
  });

  it("asks for the export-compliance answer, then proceeds", async () => {
    const { backend } = demo();
    const first = await backend.submitAppleReview({ ...versionInput, buildId: "build-53", releaseType: "MANUAL" });
    expect(first).toEqual({ submitted: false, issues: [{ kind: "export_compliance", detail: "" }] });
    const second = await backend.submitAppleReview({
      ...versionInput,
      buildId: "build-53",
      usesNonExemptEncryption: false,
      releaseType: "MANUAL",
    });
    expect(second.submitted).toBe(true);
    expect(second.status?.current?.build?.id).toBe("build-53");
  });

  it("refuses build 51 with two issues and the unchanged status", async () => {
    const { backend } = demo();
    const outcome = await backend.submitAppleReview({ ...versionInput, buildId: "build-51", releaseType: "MANUAL" });
    expect(outcome.submitted).toBe(false);
    expect(outcome.issues.map((i) => i.kind)).toEqual(["app_privacy", "age_rating"]);
    expect(outcome.status?.current?.phase).toBe("draft");
  });

  it("fails for an unknown build", async () => {
    const { backend } = demo();
    await expect(backend.submitAppleReview({ ...versionInput, buildId: "nope", releaseType: "MANUAL" })).rejects.toThrow(
      "App Store Connect 404: not found",
    );
  });

  it("returns copies of the release state", async () => {
    const { backend } = demo();
    const status = await backend.getAppleReleaseStatus(appleInput);
    status.builds.length = 0;
    expect((await backend.getAppleReleaseStatus(appleInput)).builds).toHaveLength(3);
  });
});

describe("demo Google Play rollouts", () => {
  it("stages, changes and completes a production rollout", async () => {
    const { backend } = demo();
    const released = await backend.releasePlayBundle({ ...playInput, track: "production", versionCode: 53, rolloutPercent: 20, asDraft: false });
    const production = released.status?.tracks.find((t) => t.track === "production");
    expect(production?.releases).toEqual([
      { name: "1.4.1", versionCodes: [53], status: "inProgress", userFraction: 0.2, notesLocales: ["en-US"] },
    ]);
    expect(released.status?.bundles.find((b) => b.versionCode === 53)?.tracks).toEqual(["production"]);

    const updated = await backend.updatePlayRollout({ ...playInput, action: "update" });
    expect(updated.status?.tracks[0]?.releases[0]).toMatchObject({ status: "inProgress", userFraction: 0.5 });
    const halted = await backend.updatePlayRollout({ ...playInput, action: "halt" });
    expect(halted.status?.tracks[0]?.releases[0]?.status).toBe("halted");
    const done = await backend.updatePlayRollout({ ...playInput, action: "complete" });
    expect(done.status?.tracks[0]?.releases[0]).toEqual({ name: "1.4.1", versionCodes: [53], status: "completed", notesLocales: ["en-US"] });
    await expect(backend.updatePlayRollout({ ...playInput, action: "update" })).rejects.toThrow(
      "There is no staged rollout to change",
    );
  });

  it("adds a new track and drafts without a user fraction", async () => {
    const { backend } = demo();
    const out = await backend.releasePlayBundle({ ...playInput, track: "beta", versionCode: 52, asDraft: true });
    expect(out.status?.tracks.map((t) => t.track)).toEqual(["production", "internal", "beta"]);
    expect(out.status?.tracks[2]?.releases[0]).toEqual({ name: "1.4.0", versionCodes: [52], status: "draft", notesLocales: ["en-US"] });
  });
});

describe("demo build uploads and jobs", () => {
  it("advances an App Store upload and publishes build 54", async () => {
    const { backend, advance } = demo();
    const [ipa] = await backend.findLocalBuilds({ downloads: false, kind: "ipa" });
    const job = await backend.startBuildUpload({ ...uploadInput, path: ipa!.path, store: "apple" });
    expect(job).toMatchObject({ type: "asc_build_upload", status: "running", phase: "uploading_build", progress: 0.02 });
    advance(2700);
    expect((await backend.listJobs())[0]).toMatchObject({ phase: "apple_processing", status: "running", progress: 0.9 });
    advance(300);
    expect((await backend.listJobs())[0]).toMatchObject({ status: "completed", progress: 1, cancellable: false });
    const status = await backend.getAppleReleaseStatus({ credentialId: "c", appId: "a" });
    expect(status.builds[0]).toMatchObject({ id: "build-54", processingState: "PROCESSING", versionString: "1.4.0" });
    expect(status.newestBuild?.id).toBe("build-54");
    await backend.getAppleReleaseStatus({ credentialId: "c", appId: "a" });
    const third = await backend.getAppleReleaseStatus({ credentialId: "c", appId: "a" });
    expect(third.builds[0]?.processingState).toBe("VALID");
  });

  it("uploads from Downloads as build 55 and a bundle to Google Play", async () => {
    const { backend, advance } = demo();
    await backend.startBuildUpload({ ...uploadInput, path: "/elsewhere/x.ipa", store: "apple" });
    const [aab] = await backend.findLocalBuilds({ downloads: false, kind: "aab" });
    await backend.startBuildUpload({ ...uploadInput, path: aab!.path, store: "google_play", track: "beta" });
    advance(2900);
    expect((await backend.listJobs()).map((j) => j.phase)).toEqual(["apple_processing", "committing"]);
    advance(100);
    await backend.listJobs();
    expect((await backend.getAppleReleaseStatus({ credentialId: "c", appId: "a" })).builds[0]?.id).toBe("build-55");
    expect((await backend.getPlayReleaseStatus({ credentialId: "c", packageName: "p" })).bundles[0]).toEqual({
      versionCode: 54,
      name: "1.4.1",
      tracks: ["beta"],
    });
  });

  it("cancels uploads and answers unknown jobs, and never retries", async () => {
    const { backend } = demo();
    const job = await backend.startBuildUpload({ ...uploadInput, path: "/x.ipa", store: "apple" });
    expect(await backend.cancelJob(job.id)).toMatchObject({ status: "cancelled", cancellable: false });
    expect((await backend.listJobs())[0]?.status).toBe("cancelled");
    expect(await backend.cancelJob("other")).toMatchObject({ id: "other", type: "asc_publish", status: "cancelled" });
    await expect(backend.retryJob(job.id)).rejects.toThrow("No failed demo job");
  });

  it("walks an App Store publish one step per listing of the jobs, to completed", async () => {
    const { backend } = demo();
    await expect(backend.executeAscPublish("unknown")).rejects.toThrow("This publish plan has expired. Check the changes again.");
    const plan = await backend.planAscPublish({
      projectId: "p",
      credentialId: "c",
      appId: "a",
      versionId: "v",
      expectedRemoteFingerprint: "f",
      locales: [{ listing: { ...sampleAscListing } }],
      artifacts: [],
    });
    expect(plan).toMatchObject({ remoteFingerprint: "f", keptScreenshotSets: [], operations: [{ locale: "en-US" }] });
    const job = await backend.executeAscPublish(plan.id);
    expect(job).toMatchObject({ type: "asc_publish", status: "running", phase: "validating", cancellable: true });
    const seen: string[] = [];
    for (let i = 0; i < 6; i++) {
      const listed = (await backend.listJobs()).find((j) => j.id === job.id)!;
      seen.push(`${listed.status}:${listed.phase}`);
    }
    expect(seen).toEqual([
      "running:uploading",
      "running:deleting_existing",
      "running:updating_metadata",
      "completed:verifying",
      "completed:verifying",
      "completed:verifying",
    ]);
  });

  it("plans a Google Play publish with a replace per image set and walks its job to completed", async () => {
    const { backend } = demo();
    const artifact = (order: number) => ({ locale: "en-US", url: "u", fileName: "f", checksum: "", order, imageType: "phoneScreenshots", width: 1, height: 1 });
    const input = { projectId: "p", credentialId: "c", packageName: "app.demo", expectedRemoteFingerprint: "f" };
    // Texts equal to the pulled listing plan nothing, as the desktop program's plan compares them.
    expect((await backend.planPlayPublish({ ...input, locales: [samplePlayListing], artifacts: [] })).operations).toEqual([]);
    const plan = await backend.planPlayPublish({ ...input, locales: [{ ...samplePlayListing, title: "Northstar Nights" }], artifacts: [artifact(0), artifact(1)] });
    expect(plan.keptImageSets).toEqual([]);
    expect(plan.operations.map((op) => `${op.kind}:${op.locale}:${op.destructive}`)).toEqual(["metadata_update:en-US:false", "image_replace:en-US:true"]);
    expect(plan.operations[0]).toMatchObject({ summary: "Update title", field: "title", before: "Northstar", after: "Northstar Nights" });
    const job = await backend.executePlayPublish(plan.id);
    expect(job).toMatchObject({ type: "play_publish", status: "running", phase: "validating" });
    await expect(backend.executePlayPublish(plan.id)).rejects.toThrow("This publish plan has expired. Check the changes again.");
    const seen: string[] = [];
    for (let i = 0; i < 5; i++) {
      const listed = (await backend.listJobs()).find((j) => j.id === job.id)!;
      seen.push(`${listed.status}:${listed.phase}`);
    }
    expect(seen).toEqual(["running:editing", "running:uploading", "running:committing", "completed:committing", "completed:committing"]);
  });
});

describe("demo credentials, bindings and campaigns", () => {
  it("lists credentials and keeps unconfigured ones", async () => {
    const { backend } = demo();
    const asc = await backend.saveAscCredential({ label: "Team", keyId: "K", privateKeyPem: "" });
    expect(asc).toEqual({ id: "uuid-1", kind: "app_store_connect", label: "Team", configured: false });
    const play = await backend.saveGooglePlayCredential({ label: "Play", serviceAccountJson: " {} " });
    expect(play).toMatchObject({ id: "google_play:uuid-2", configured: true });
    await backend.generateAppleAdsKey();
    await backend.saveAppleAdsCredential({ label: "Ads", clientId: "c", teamId: "t", keyId: " " });
    expect(await backend.pendingAppleAdsKey()).toBeNull();
    expect((await backend.listCredentials()).map((c) => c.kind)).toEqual(["app_store_connect", "google_play", "apple_ads"]);
  });

  it("keeps the four kinds of bindings apart", async () => {
    const { backend } = demo();
    await backend.bindGoogleAdsProject({ projectId: "p", credentialId: "g" });
    await backend.bindAppleAdsProject({ projectId: "p", credentialId: "a" });
    await backend.unbindGoogleAdsProject("p");
    expect(await backend.getGoogleAdsProjectCredential("p")).toBeNull();
    expect(await backend.getAppleAdsProjectCredential("p")).toBe("a");
    expect(await backend.getAscProjectCredential("p")).toBeNull();
  });

  it("creates Google Ads campaigns with resource names from the time", async () => {
    const { backend } = demo();
    const draft = {
      operationId: "op",
      projectId: "p",
      credentialId: "c",
      customerId: "123",
      appId: "app",
      name: "Launch",
      budgetMicros: 1,
      targetCpaMicros: 1,
      locationIds: [],
      languageIds: [],
      headlines: [],
      descriptions: [],
      images: [{ assetId: "a1", name: "a", mimeType: "image/jpeg", dataBase64: "", width: 1, height: 1 }],
    };
    const { campaign, completedSteps } = await backend.createGoogleAdsCampaign(draft);
    const t = String(T0);
    expect(campaign).toMatchObject({
      id: t,
      resourceName: `customers/123/campaigns/${t}`,
      adResourceName: `customers/123/adGroupAds/${t}~${t}`,
      status: "PAUSED",
    });
    expect(campaign.imageAssets[0]?.resourceName).toBe(`customers/123/assets/${t}0`);
    expect(completedSteps).toEqual(["budget", "campaign", "targeting", "ad_group", "ad"]);
    expect(await backend.listGoogleAdsCampaigns({ credentialId: "c", customerId: "123", appId: "app" })).toHaveLength(1);
    await expect(
      backend.updateGoogleAdsCampaign({
        ...draft,
        campaignResourceName: "none",
        budgetResourceName: "b",
        adGroupResourceName: "g",
        currentAdResourceName: "a",
        status: "PAUSED",
        replaceAd: false,
      }),
    ).rejects.toThrow("Demo campaign not found");
  });

  it("gives Apple Ads campaigns the serving reason of their organisation", async () => {
    const { backend } = demo();
    const draft = {
      operationId: "op", projectId: "p", credentialId: "c", adamId: "1", currency: "EUR", name: "n", dailyBudgetAmount: "5",
      countriesOrRegions: ["DE"], adChannelType: "SEARCH", supplySources: ["APPSTORE_SEARCH_RESULTS"], billingEvent: "TAPS",
      biddingStrategy: "MANUAL_CPT", adGroupName: "g", defaultBidAmount: "1", dailyBudgetCeilingMicros: 20_000_000,
      keywords: [{ text: "stars", matchType: "EXACT", status: "ACTIVE" }], negativeKeywords: [],
    };
    const live = await backend.createAppleAdsCampaign({ ...draft, orgId: "777002" });
    expect(live.campaign.servingStateReasons).toEqual(["PAUSED_BY_USER"]);
    expect(live.keywords[0]).toMatchObject({ adGroupId: `${T0}1`, text: "stars", deleted: false });
    expect("targetCpaAmount" in live.campaign).toBe(false);
    const sandbox = await backend.createAppleAdsCampaign({ ...draft, orgId: "777001" });
    expect(sandbox.campaign.servingStateReasons).toEqual(["NO_PAYMENT_METHOD_ON_FILE"]);
  });
});
