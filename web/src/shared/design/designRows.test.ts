import { describe, expect, it } from "vitest";
import { createRecordsBackend } from "../../backend/demoBackend";
import type { TargetDesigns } from "../../backend/storeRecords";
import { DEFAULT_THEME, type DesignDocument } from "./schema";
import { artboard } from "./testFixtures";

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
});
