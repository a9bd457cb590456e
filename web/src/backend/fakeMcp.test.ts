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
});
