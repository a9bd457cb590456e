import { describe, expect, it } from "vitest";
import { createRecordsBackend } from "../../backend/demoBackend";
import type { TargetDesigns } from "../../backend/storeRecords";
import type { DesignDocument } from "../../shared/design/schema";
import { createToolRegistry } from "./registry";
import { testExecutor } from "./testExecutor";

const PROJECT = { _id: "p1", name: "Orbit", updatedAt: 0, status: "draft", locales: ["en-US"], primaryLocale: "en-US", targets: ["iphone-69-portrait"] };
const SEEDED: TargetDesigns = { target: "play-phone", designs: [{ _id: "seeded", locale: "en-US", name: "Android", artboards: [{ _id: "s1", revision: 1, document: { id: "s1" } }] }] };

function backend() {
  return createRecordsBackend({ workspace: { _id: "w", name: "W" }, user: { _id: "u1" }, projects: [PROJECT], stores: { designTargets: { p1: [SEEDED] } } });
}

describe("design rows of the records backend", () => {
  it("lets the agent tools make, read and edit a design kept there", async () => {
    const rows = backend();
    const registry = createToolRegistry({ backend: rows, openProject: () => undefined, media: {} as never, compileShader: () => undefined });
    const { run } = testExecutor(registry.tools, { queries: { "mcp:getProject": () => PROJECT } });
    expect(await run("create_design", { projectId: "p1", target: "iphone-69-portrait", requestId: "req-records-0" })).toMatchObject({ created: true });
    const read = (await run("get_design", { projectId: "p1", assets: false })) as { revision: string; document: DesignDocument };
    const first = read.document.artboards[0]!.id;
    await run("edit_design", { projectId: "p1", expectedRevision: read.revision, requestId: "req-records-1", edits: [{ artboardId: first, name: "From the agent" }] });
    const base = await rows.query<{ artboards: { revision: number; document: { name: string } }[] }>("designs:getBase", { projectId: "p1", target: "iphone-69-portrait" });
    expect(base.artboards[0]).toMatchObject({ revision: 2, document: { name: "From the agent" } });
    const snapshot = await rows.query<TargetDesigns[]>("mcp:designSnapshot", { projectId: "p1" });
    expect(snapshot.find((t) => t.target === "iphone-69-portrait")?.designs[0]?.artboards[0]?.revision).toBe(2);
  });
});
