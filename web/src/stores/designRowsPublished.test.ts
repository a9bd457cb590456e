import { afterEach, describe, expect, it, vi } from "vitest";
import { createRecordsBackend } from "../backend/demoBackend";
import type { SyncRun, TargetDesigns } from "../backend/storeRecords";
import { DEFAULT_THEME, type DesignDocument } from "../shared/design/schema";
import { findTarget } from "../shared/design/targets";
import { artboard } from "../shared/design/testFixtures";
import { designDeviceRows, runStoreName } from "./listingPieces";
import { lastPublishedAt, TEXTS_AND_SCREENSHOTS_PUBLISHED } from "./publishRules";

const PROJECT = { _id: "p1", name: "Orbit", updatedAt: 0, status: "draft", locales: ["en-US"], primaryLocale: "en-US", targets: ["iphone-69-portrait"] };
const SEEDED: TargetDesigns = { target: "play-phone", designs: [{ _id: "seeded", locale: "en-US", name: "Android", artboards: [{ _id: "s1", revision: 1, document: { id: "s1" } }] }] };

function document(): DesignDocument {
  return { schemaVersion: 1, id: "doc-1", projectId: "p1", locale: "en-US", target: "iphone-69-portrait", theme: DEFAULT_THEME, shelf: { elements: [], revision: 0 }, artboards: [artboard("a1", "One")] };
}

function backend() {
  return createRecordsBackend({ workspace: { _id: "w", name: "W" }, user: { _id: "u1" }, projects: [PROJECT], stores: { designTargets: { p1: [SEEDED] } } });
}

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

describe("a row after the store answered", () => {
  const five: TargetDesigns = {
    target: "iphone-69-portrait",
    designs: [{ _id: "d", locale: "en-US", name: "Set", artboards: [1, 2, 3, 4, 5].map((n) => ({ _id: `a${n}`, revision: 1, updatedAt: 100, document: { id: `a${n}` } })) }],
  };
  const row = (liveTypes: string[], pulled: boolean) =>
    designDeviceRows({ store: "apple", targets: [findTarget("iphone-69-portrait")!], projectTargets: ["iphone-69-portrait"], targetDesigns: [five], publishedAt: 200, liveTypes, pulled })[0]?.status;

  it.each([
    [["APP_IPHONE_67", "APP_IPHONE_67"], true, "5 designed · Not published · 2 live"],
    [Array(5).fill("APP_IPHONE_67"), true, "5 designed · Published · 5 live"],
    [[], false, "5 designed · Published"],
  ])("counts what the store shows: %j pulled %s", (live, pulled, status) => {
    const slot = findTarget("iphone-69-portrait")!.slot;
    expect(row(live.map(() => slot), pulled)).toBe(status);
  });

  it.each([
    [{ kind: "publish" }, "App Store"],
    [{ kind: "publish", provider: "google_play" as const }, "Google Play"],
    [{ kind: "create_version", provider: "apple" as const }, "App Store"],
    [{ kind: "upload_build" }, null],
  ])("names the store of run %j in History", (run, store) => expect(runStoreName(run)).toBe(store));
});
