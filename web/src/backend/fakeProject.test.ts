import { describe, expect, it } from "vitest";
import { createRecordsBackend, type ProjectRecord } from "./demoBackend";

const records = () => ({
  workspace: { _id: "w", name: "W" },
  user: { _id: "u" },
  projects: [{ _id: "p1", name: "Garden", updatedAt: 0, status: "draft", locales: ["en-US"], primaryLocale: "en-US" }] as ProjectRecord[],
});

describe("project functions of the in-memory backend", () => {
  it("changes a project's devices without touching its name, and keeps splash settings", async () => {
    const backend = createRecordsBackend(records());
    await backend.mutation("projects:update", { projectId: "p1", targets: ["play-phone"] });
    const page = await backend.query<{ page: ProjectRecord[] }>("projects:list", { paginationOpts: { numItems: 10, cursor: null } });
    expect(page.page[0]).toMatchObject({ name: "Garden", targets: ["play-phone"] });
    await backend.mutation("splash:save", { projectId: "p1", settings: { logoSize: 96 } });
    expect(await backend.query("splash:get", { projectId: "p1" })).toMatchObject({ logoSize: 96, projectId: "p1" });
  });

  it("creates a project and undoes it; registered icons become current", async () => {
    const backend = createRecordsBackend(records());
    const id = await backend.mutation<string>("projects:create", { workspaceId: "w", name: "New", description: "", primaryLocale: "en-US", targets: [] });
    await backend.mutation("projects:abortCreate", { projectId: id });
    const page = await backend.query<{ page: ProjectRecord[] }>("projects:list", { paginationOpts: { numItems: 10, cursor: null } });
    expect(page.page.map((p) => p._id)).toEqual(["p1"]);
    await backend.mutation("assets:register", { projectId: "p1", kind: "icon", objectKey: "k" });
    expect(await backend.query("assets:listIcons", { projectId: "p1" })).toEqual([{ assetId: expect.any(String), url: "https://assets.example/k", isLogo: true }]);
  });
});
