import { afterEach, describe, expect, it, vi } from "vitest";
import { artboard } from "../creative/testFixtures";
import { DEFAULT_THEME, type DesignDocument } from "../shared/design/schema";
import { findTarget } from "../shared/design/targets";
import { designDeviceRows } from "../stores/listingPieces";
import { lastPublishedAt, TEXTS_AND_SCREENSHOTS_PUBLISHED } from "../stores/publishShared";
import { createToolRegistry } from "../mcp/service/registry";
import { testExecutor } from "../mcp/service/testExecutor";
import { createRecordsBackend } from "./demoBackend";
import type { SyncRun, TargetDesigns } from "./storeRecords";

const PROJECT = { _id: "p1", name: "Orbit", updatedAt: 0, status: "draft", locales: ["en-US"], primaryLocale: "en-US", targets: ["iphone-69-portrait"] };
const SEEDED: TargetDesigns = { target: "play-phone", designs: [{ _id: "seeded", locale: "en-US", name: "Android", artboards: [{ _id: "s1", revision: 1, document: { id: "s1" } }] }] };

function document(): DesignDocument {
  return { schemaVersion: 1, id: "doc-1", projectId: "p1", locale: "en-US", target: "iphone-69-portrait", theme: DEFAULT_THEME, shelf: { elements: [], revision: 0 }, artboards: [artboard("a1", "One")] };
}

function backend() {
  return createRecordsBackend({ workspace: { _id: "w", name: "W" }, user: { _id: "u1" }, projects: [PROJECT], stores: { designTargets: { p1: [SEEDED] } } });
}

describe("design rows of the records backend", () => {
  it("answers the designer's new design from one store: base, list, commit and removal", async () => {
    const rows = backend();
    expect(await rows.query("designs:getBase", { projectId: "p1", target: "iphone-69-portrait" })).toBeNull();
    const created = await rows.mutation<{ designId: string; artboards: { artboardId: string; revision: number }[] }>("designs:create", { projectId: "p1", name: "Set", document: document() });
    expect(created.artboards).toEqual([{ documentId: "a1", artboardId: expect.any(String), revision: 1 }]);
    const base = await rows.query<{ design: { _id: string }; artboards: { revision: number }[] }>("designs:getBase", { projectId: "p1", target: "iphone-69-portrait" });
    expect(base.design._id).toBe(created.designId);
    expect(base.artboards).toHaveLength(1);
    await rows.mutation("artboards:save", { artboardId: created.artboards[0]!.artboardId, expectedRevision: 1, document: { ...artboard("a1", "Renamed") } });
    await expect(rows.mutation("artboards:save", { artboardId: created.artboards[0]!.artboardId, expectedRevision: 1, document: artboard("a1", "Stale") })).rejects.toThrow("REVISION_CONFLICT");
    const listed = await rows.query<TargetDesigns[]>("designs:listTargets", { projectId: "p1" });
    expect(listed.map((t) => [t.target, t.designs.map((d) => d._id)])).toEqual([["play-phone", ["seeded"]], ["iphone-69-portrait", [created.designId]]]);
    expect(listed[1]!.designs[0]!.artboards[0]).toMatchObject({ revision: 2, document: { name: "Renamed" } });
    // Another project's designs stay apart; removing a target empties its base.
    expect(await rows.query("designs:listTargets", { projectId: "p2" })).toEqual([]);
    await rows.mutation("designs:removeTarget", { projectId: "p1", target: "iphone-69-portrait" });
    expect(await rows.query("designs:getBase", { projectId: "p1", target: "iphone-69-portrait" })).toBeNull();
    await rows.mutation("designs:removeTarget", { projectId: "p1", target: "play-phone" });
    expect(await rows.query("designs:listTargets", { projectId: "p1" })).toEqual([]);
  });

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

  describe("the time of each artboard's last change", () => {
    afterEach(() => vi.useRealTimers());
    const at = (ms: number) => vi.setSystemTime(ms);

    // The App Store row of the Stores view's Screenshots panel, from what the backend lists.
    async function phoneRow(rows: ReturnType<typeof backend>) {
      const [targetDesigns, runs] = await Promise.all([
        rows.query<TargetDesigns[]>("designs:listTargets", { projectId: "p1" }),
        rows.query<SyncRun[]>("syncRuns:history", { projectId: "p1" }),
      ]);
      const [row] = designDeviceRows({
        store: "apple",
        targets: [findTarget("iphone-69-portrait")!],
        projectTargets: ["iphone-69-portrait"],
        targetDesigns,
        publishedAt: lastPublishedAt(runs, "apple"),
        liveTypes: [],
      });
      return row?.status;
    }

    async function publish(rows: ReturnType<typeof backend>) {
      const run = await rows.mutation<string>("syncRuns:create", { projectId: "p1", kind: "publish" });
      await rows.mutation("syncRuns:update", { syncRunId: run, status: "completed", summary: TEXTS_AND_SCREENSHOTS_PUBLISHED });
    }

    it("lets the Stores view tell a design published since from one changed after its publish", async () => {
      vi.useFakeTimers({ toFake: ["Date"] });
      const rows = backend();
      at(1_000);
      const created = await rows.mutation<{ designId: string; artboards: { artboardId: string }[] }>("designs:create", { projectId: "p1", name: "Set", document: document() });
      expect((await rows.query<TargetDesigns[]>("designs:listTargets", { projectId: "p1" }))[1]!.designs[0]!.artboards[0]!.updatedAt).toBe(1_000);
      expect(await phoneRow(rows)).toBe("1 designed · Not published");
      at(2_000);
      await publish(rows);
      expect(await phoneRow(rows)).toBe("1 designed · Published");

      // A save after the publish, through either road the designer takes.
      at(3_000);
      await rows.mutation("artboards:save", { artboardId: created.artboards[0]!.artboardId, expectedRevision: 1, document: artboard("a1", "Saved") });
      expect(await phoneRow(rows)).toBe("1 designed · Not published");
      at(4_000);
      await publish(rows);
      expect(await phoneRow(rows)).toBe("1 designed · Published");
      at(5_000);
      await rows.mutation("designs:commit", { designId: created.designId, artboards: [{ id: "a1", expectedRevision: 2, document: artboard("a1", "Committed") }] });
      expect(await phoneRow(rows)).toBe("1 designed · Not published");
    });
  });
});
