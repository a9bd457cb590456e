import { describe, expect, it } from "vitest";
import { createRecordsBackend } from "../../backend/demoBackend";
import { mergePulled } from "../../backend/fakeStores";
import { blankListing } from "./listingRules";
import { storeBackend } from "./storeBackend";

function setup() {
  const client = createRecordsBackend({
    workspace: { _id: "w", name: "W" },
    user: { _id: "u" },
    projects: [{ _id: "p1", name: "Northstar", updatedAt: 0, status: "draft", locales: ["en-US"], primaryLocale: "en-US" }],
  });
  return { client, backend: storeBackend(client) };
}

const listing = (changes: Partial<ReturnType<typeof blankListing>> = {}) => ({ ...blankListing("en-US", "Northstar"), ...changes });

describe("store backend functions in the fake", () => {
  it("saves a draft only at the expected revision", async () => {
    const { backend } = setup();
    await expect(backend.saveDraft({ projectId: "p1", locale: "en-US", expectedRevision: 0, draft: listing() })).resolves.toEqual({ revision: 1 });
    await expect(backend.saveDraft({ projectId: "p1", locale: "en-US", expectedRevision: 0, draft: listing() })).rejects.toThrow(/^REVISION_CONFLICT: /);
    await backend.saveDraft({ projectId: "p1", locale: "en-US", expectedRevision: 1, draft: listing({ subtitle: "Mine" }) });
    const [row] = await backend.storeListings("p1");
    expect(row).toMatchObject({ revision: 2, schemaVersion: 2, draftV2: { subtitle: "Mine" } });
  });

  it("answers the locales a pull conflicts in and resolves them either way", async () => {
    const { backend } = setup();
    const pull = (remote: ReturnType<typeof listing>, fingerprint: string) =>
      backend.applyPull({ projectId: "p1", fingerprint, pulledAt: 1000, localizations: [{ listing: remote, versionLocalizationId: "v", screenshots: [] }] });
    await expect(pull(listing({ subtitle: "Theirs", keywords: "a" }), "f1")).resolves.toEqual({ conflicted: [] });
    const [first] = await backend.storeListings("p1");
    await backend.saveDraft({ projectId: "p1", locale: "en-US", expectedRevision: first!.revision, draft: listing({ subtitle: "Mine", keywords: "a" }) });

    // The store changed the subtitle too, and the keywords the user left alone.
    await expect(pull(listing({ subtitle: "Theirs again", keywords: "b" }), "f2")).resolves.toEqual({ conflicted: ["en-US"] });
    const [row] = await backend.storeListings("p1");
    expect(row).toMatchObject({ conflictFields: ["subtitle"], remoteFingerprint: "f2", draftV2: { subtitle: "Mine", keywords: "b" } });

    await expect(backend.resolveConflict({ projectId: "p1", locale: "en-US", field: "subtitle", resolution: "remote" })).resolves.toMatchObject({
      draft: { subtitle: "Theirs again" },
    });
    expect((await backend.storeListings("p1"))[0]!.conflictFields).toEqual([]);
  });

  it("merges a pull field by field", () => {
    const fields = ["a", "b", "c", "d"] as const;
    const base = { a: "1", b: "1", c: "1", d: "1" };
    expect(mergePulled({ a: "1", b: "L", c: "L", d: "X" }, base, { a: "R", b: "1", c: "R", d: "X" }, fields)).toEqual({
      draft: { a: "R", b: "L", c: "L", d: "X" },
      conflicts: ["c"],
    });
    // Without an earlier pull, only text written here counts as a change.
    expect(mergePulled({ a: "", b: "L" }, undefined, { a: "R", b: "R" }, ["a", "b"])).toEqual({ draft: { a: "R", b: "L" }, conflicts: ["b"] });
  });

  it("keeps runs newest first, signs artifacts and forgets them per run", async () => {
    const { backend } = setup();
    const pullRun = await backend.createRun({ projectId: "p1", kind: "pull", provider: "apple" });
    const publishRun = await backend.createRun({ projectId: "p1", kind: "publish", remoteFingerprint: "f" });
    await backend.updateRun({ syncRunId: publishRun, status: "running", summary: "Checking the listing texts" });
    expect((await backend.runHistory("p1")).map((r) => r._id)).toEqual([publishRun, pullRun]);
    expect(await backend.latestRun("p1", "publish")).toMatchObject({ status: "running", summary: "Checking the listing texts", remoteFingerprint: "f" });

    const artifact = { projectId: "p1", syncRunId: publishRun, objectKey: "k/1.png", locale: "en-US", displayType: "APP_IPHONE_67", order: 0, width: 1, height: 1, mimeType: "image/png", size: 3, checksum: "c" };
    const { url } = await backend.registerArtifact(artifact);
    expect(url).toMatch(/^https:\/\//);
    expect(await backend.artifactsForRun(publishRun)).toHaveLength(1);
    await backend.removeArtifactsForRun(publishRun);
    expect(await backend.artifactsForRun(publishRun)).toEqual([]);
  });

  it("binds the app, adds languages and drops mirrored screenshots a pull no longer saw", async () => {
    const { client, backend } = setup();
    await backend.bindAsc({ projectId: "p1", appId: "1", appName: "N", bundleId: "b", platform: "IOS", versionId: "v", versionString: "1.0" });
    await backend.addLocale("p1", "de-DE");
    const projects = await client.query<{ page: Record<string, unknown>[] }>("projects:list", { paginationOpts: { numItems: 5, cursor: null } });
    expect(projects.page[0]).toMatchObject({ ascAppId: "1", ascVersionId: "v", locales: ["en-US", "de-DE"] });

    const shot = (id: string, seen: number) => ({ projectId: "p1", objectKey: id, ascScreenshotId: id, locale: "en-US", displayType: "APP_IPHONE_67", mimeType: "image/png", size: 1, fileName: `${id}.png`, order: 0, width: 1, height: 1, remoteLastSeenAt: seen });
    await backend.registerAscScreenshot(shot("old", 1000));
    await backend.registerAscScreenshot(shot("new", 2000));
    await backend.pruneStaleStoreMirrors({ projectId: "p1", origin: "asc", pulledAt: 2000, scopes: [{ locale: "en-US", displayType: "APP_IPHONE_67" }] });
    expect((await backend.editorAssets("p1")).map((a) => a.ascScreenshotId)).toEqual(["new"]);
  });
});
