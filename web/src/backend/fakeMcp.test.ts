import { describe, expect, it } from "vitest";
import { createDemoBackendClient } from "./demoBackend";

describe("agent functions of the records backend", () => {
  it("authorises the user's projects, lists them and keeps a brief", async () => {
    const backend = createDemoBackendClient(0);
    expect(await backend.query("mcp:authorize", { projectId: "demo-project-1", write: true, publish: false })).toEqual({ userId: "demo-user" });
    await expect(backend.query("mcp:authorize", { projectId: "someone-elses" })).rejects.toThrow("Project not found");
    const listed = await backend.query<{ userId: string; projects: { id: string }[] }>("mcp:listProjects", {});
    expect(listed.userId).toBe("demo-user");
    expect(listed.projects.map((p) => p.id)).toContain("demo-project-1");
    const brief = { summary: "A sample app for testing briefs", audience: [], features: ["one"], differentiators: [], tone: "friendly", keywords: [] };
    await backend.mutation("mcp:updateBrief", { projectId: "demo-project-1", expectedBrief: null, expectedDescription: "", brief });
    expect(await backend.query("mcp:getProject", { projectId: "demo-project-1" })).toMatchObject({ brief, description: brief.summary });
    await expect(backend.mutation("mcp:updateBrief", { projectId: "demo-project-1", expectedBrief: null, brief: null })).rejects.toThrow("REVISION_CONFLICT");
  });

  it("keeps listing drafts of both stores in the store views' tables, guarded by revisions", async () => {
    const backend = createDemoBackendClient(0);
    const project = await backend.query<{ locales: string[] }>("mcp:getProject", { projectId: "demo-project-1" });
    const locale = project.locales[0]!;
    const patch = (expectedRevision: number, fields: Record<string, unknown>, store = "google_play") =>
      backend.mutation<{ before: unknown; after: unknown; revision: number }>("mcp:patchListing", { projectId: "demo-project-1", store, locale, expectedRevision, fields });
    expect(await patch(0, { title: "Garden" })).toEqual({ before: { locale }, after: { locale, title: "Garden" }, revision: 1, store: "google_play", locale });
    expect((await patch(1, { shortDescription: "Grow" })).revision).toBe(2);
    await expect(patch(1, { title: "Stale" })).rejects.toThrow("REVISION_CONFLICT");
    await patch(0, { title: "Elsewhere" }, "apple");
    const unknownLanguage = { projectId: "demo-project-1", store: "apple", locale: "xx-XX", expectedRevision: 0, fields: {} };
    await expect(backend.mutation("mcp:patchListing", unknownLanguage)).rejects.toThrow("INVALID_INPUT");
    const listings = await backend.query<{ apple: unknown[]; google_play: unknown[] }>("mcp:listings", { projectId: "demo-project-1" });
    expect(listings.google_play).toEqual([{ locale, draft: { locale, title: "Garden", shortDescription: "Grow" }, revision: 2 }]);
    expect(listings.apple).toEqual([{ locale, draft: { locale, title: "Elsewhere" }, revision: 1 }]);
    expect(await backend.mutation("mcp:restoreListing", { projectId: "demo-project-1", store: "google_play", locale, expectedRevision: 2, fields: { title: "Garden" } })).toEqual({ revision: 3 });
  });

  it("changes the design snapshot when a design is made", async () => {
    const backend = createDemoBackendClient(0);
    const before = await backend.query("mcp:designSnapshot", { projectId: "demo-project-1" });
    const document = { id: "d1", locale: "en-US", target: "iphone-69-portrait", artboards: [{ id: "a1" }] };
    await backend.mutation("designs:create", { projectId: "demo-project-1", name: "Set", document });
    expect(await backend.query("mcp:designSnapshot", { projectId: "demo-project-1" })).not.toEqual(before);
  });

  it("lists saved videos and browses the library by kind and name, a page at a time", async () => {
    const backend = createDemoBackendClient(0);
    const document = { schemaVersion: 2, store: "play", purpose: "preview", width: 1920, height: 1080, fps: 30, posterTime: 0, scenes: [], music: null };
    const saved = await backend.mutation<{ id: string }>("creatives:save", { projectId: "demo-project-1", name: "Promo", revision: 0, document });
    expect(await backend.query("creatives:list", { projectId: "demo-project-1" })).toEqual([expect.objectContaining({ _id: saved.id, name: "Promo", revision: 1 })]);
    expect(await backend.query("creatives:list", { projectId: "demo-project-2" })).toEqual([]);
    const browse = (extra: Record<string, unknown>) =>
      backend.query<{ page: { _id: string }[]; isDone: boolean }>("creatives:browseMedia", { projectId: "demo-project-1", search: "", paginationOpts: { numItems: 50, cursor: null }, ...extra });
    expect((await browse({ kind: "image" })).page.map((item) => item._id)).toEqual(["demo-asset-1"]);
    expect((await browse({ kind: "video" })).page).toEqual([]);
    expect((await browse({ search: "GARDEN" })).page.map((item) => item._id)).toEqual(["demo-asset-1"]);
    expect((await browse({ search: "nothing" })).page).toEqual([]);
  });

  it("takes a media file in parts", async () => {
    const backend = createDemoBackendClient(0);
    const started = await backend.action<{ id: string; partSize: number }>("r2:startMediaUpload", { projectId: "demo-project-1", fileName: "clip.mp4", mimeType: "video/mp4", size: 25 * 1024 * 1024, checksum: "c" });
    const parts = await backend.action<{ number: number; url?: string }[]>("r2:mediaUploadParts", { id: started.id });
    expect(parts.map((p) => p.number)).toEqual([1, 2, 3]);
    expect(await backend.action("r2:finishMediaUpload", { id: started.id })).toMatchObject({ size: 25 * 1024 * 1024, mimeType: "video/mp4" });
    await expect(backend.action("r2:startMediaUpload", { projectId: "someone-elses", fileName: "x", mimeType: "video/mp4", size: 1, checksum: "c" })).rejects.toThrow("Project not found");
  });

  it("replaces and removes a library file", async () => {
    const backend = createDemoBackendClient(0);
    const projectId = "demo-project-1";
    const assetId = await backend.mutation<string>("assets:register", { projectId, kind: "image", objectKey: "a.png", fileName: "a.png" });
    await backend.mutation("assets:replaceFile", { assetId, projectId, objectKey: "b.png", fileName: "b.png", size: 3 });
    const listed = () => backend.query<{ _id?: string; assetId?: string; fileName?: string }[]>("assets:listEditorAssets", { projectId });
    expect((await listed()).find((a) => (a.assetId ?? a._id) === assetId)).toMatchObject({ fileName: "b.png" });
    await backend.mutation("assets:remove", { assetId, projectId });
    expect((await listed()).some((a) => (a.assetId ?? a._id) === assetId)).toBe(false);
    await expect(backend.mutation("assets:remove", { assetId, projectId })).rejects.toThrow("Asset not found");
  });
});
