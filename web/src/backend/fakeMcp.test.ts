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
});
