import { afterEach, describe, expect, it, vi } from "vitest";
import { contentDigest, type OperationRecord } from "../storeTools";
import { IMPORT_ANSWER_WAIT_MS } from "./executor";
import { failure, testExecutor } from "./testExecutor";
import type { ToolCall } from "./tools";

const listing = { projectId: "p1", store: "apple", locale: "en-US", expectedRevision: 0, fields: { name: "Orbit" }, requestId: "req-0001" };

function countingTool(result: unknown = { saved: true }) {
  const calls: ToolCall[] = [];
  const tool = vi.fn(async (call: ToolCall) => {
    calls.push(call);
    return result;
  });
  return { tool, calls };
}

const record = (over: Partial<OperationRecord>): OperationRecord => ({
  id: "op",
  userId: "u1",
  connectionId: "mcp:c1",
  projectId: "p1",
  tool: "update_listing",
  input: {},
  fingerprint: "",
  status: "running",
  createdAt: 1,
  summary: "Update store text",
  ...over,
});

afterEach(() => vi.useRealTimers());

describe("handleMcp", () => {
  it("runs a repeated write once and answers the second from its record", async () => {
    const { tool } = countingTool();
    const { run, journal } = testExecutor({ update_listing: tool });
    expect(await run("update_listing", listing)).toEqual({ saved: true });
    expect(await run("update_listing", { ...listing })).toEqual({ saved: true });
    expect(tool).toHaveBeenCalledTimes(1);
    const id = await contentDigest({ connectionId: "mcp:c1", projectId: "p1", requestId: "req-0001" });
    expect(journal.get(id)).toMatchObject({ status: "completed", summary: "Update store text", result: { saved: true } });
    expect(await failure(run("update_listing", { ...listing, fields: { name: "Other" } }))).toBe(
      "REQUEST_ID_REUSED:Use a new requestId for changed input",
    );
  });

  it("runs a failed write again and overwrites its record", async () => {
    let attempt = 0;
    const { run, journal } = testExecutor({
      update_listing: async () => {
        if (++attempt === 1) throw new Error("STORE_CONFLICT:Try again");
        return { revision: 2 };
      },
    });
    expect(await failure(run("update_listing", listing))).toBe("STORE_CONFLICT:Try again");
    expect([...journal.values()][0]).toMatchObject({ status: "failed", error: "STORE_CONFLICT:Try again" });
    expect(await run("update_listing", listing)).toEqual({ revision: 2 });
    expect([...journal.values()][0]).toMatchObject({ status: "completed", result: { revision: 2 } });
  });

  it("keeps no record without a requestId and stores image digests, not bytes", async () => {
    const { run, journal } = testExecutor({ save_media: async () => ({ folder: "/d" }), upload_image: async () => ({ assetId: "a1" }) });
    await run("save_media", { projectId: "p1", assetIds: ["a"] });
    expect(journal.size).toBe(0);
    await run("upload_image", { projectId: "p1", requestId: "req-0002", fileName: "a.png", mimeType: "image/png", dataBase64: "iVBORw==" });
    const [stored] = [...journal.values()];
    expect(stored!.input).not.toHaveProperty("dataBase64");
    expect(stored!.input.imageDigest).toBe(await contentDigest("iVBORw=="));
  });

  it.each([
    ["no_such_tool", {}, "UNKNOWN_TOOL"],
    ["update_listing", { ...listing, force: true }, "unrecognized"],
    ["get_project", { projectId: "elsewhere" }, "NOT_FOUND:Project not found. Read list_projects"],
  ])("refuses %s", async (name, args, text) => {
    const { run } = testExecutor({ get_project: async () => ({}) });
    expect(await failure(run(name, args))).toContain(text);
  });

  it("refuses a call of a signed-out account and writes nothing", async () => {
    const { tool } = countingTool();
    const { run, state, journal } = testExecutor({ update_listing: tool });
    state.user = "u2";
    expect(await failure(run("update_listing", listing))).toBe("UNAUTHENTICATED:Account changed");
    expect(tool).not.toHaveBeenCalled();
    expect(journal.size).toBe(0);
  });

  it("stops before any write when the user's edits cannot be saved", async () => {
    const { tool } = countingTool();
    const { run, state, journal } = testExecutor({ update_listing: tool });
    state.settled = false;
    expect(await failure(run("update_listing", listing))).toBe("UNSAVED_CHANGES:Save your changes in Talvoy first");
    expect(tool).not.toHaveBeenCalled();
    expect([...journal.values()][0]!.status).toBe("failed");
  });

  it("answers a revision conflict with the current state", async () => {
    const { run } = testExecutor(
      { update_brief: async () => Promise.reject(new Error("REVISION_CONFLICT:Read the current state again (abc)")) },
      { queries: { "mcp:getProject": () => ({ name: "Orbit" }) } },
    );
    expect(await run("update_brief", { projectId: "p1", expectedRevision: "old", brief: null, requestId: "req-0003" })).toEqual({
      error: { code: "REVISION_CONFLICT", message: "REVISION_CONFLICT:Read the current state again (abc)" },
      current: { name: "Orbit" },
    });
  });

  it("answers list_projects and __authorize after checking the user", async () => {
    const { run, state } = testExecutor();
    expect(await run("__authorize", {})).toEqual({ projects: [{ id: "p1", name: "Orbit" }] });
    state.user = "u2";
    expect(await failure(run("list_projects", {}))).toBe("UNAUTHENTICATED:Account changed");
  });

  it("answers a long import as running after 20 seconds and with the asset later", async () => {
    vi.useFakeTimers({ toFake: ["setTimeout", "clearTimeout"] });
    let finish: ((value: unknown) => void) | undefined;
    const { run } = testExecutor({ import_media: () => new Promise((resolve) => (finish = resolve)) });
    const args = { projectId: "p1", path: "/home/u/clip.mov", requestId: "req-0004" };
    const first = run("import_media", args);
    while (!finish) await new Promise((resolve) => setImmediate(resolve));
    await vi.advanceTimersByTimeAsync(IMPORT_ANSWER_WAIT_MS - 1);
    let settled = false;
    void first.then(() => (settled = true));
    await vi.advanceTimersByTimeAsync(0);
    expect(settled).toBe(false);
    await vi.advanceTimersByTimeAsync(1);
    expect(await first).toMatchObject({ status: "running", summary: "Import media" });
    expect(await run("import_media", args)).toMatchObject({ status: "running" });
    finish({ assetId: "asset1" });
    await vi.advanceTimersByTimeAsync(0);
    expect(await run("import_media", args)).toEqual({ assetId: "asset1" });
  });
});

describe("operation records", () => {
  it("cancels ready records and marks jobless running ones unknown after a restart", async () => {
    const { executor, journal } = testExecutor();
    for (const r of [
      record({ id: "a", status: "ready", tool: "prepare_upload" }),
      record({ id: "b", status: "awaiting_confirmation", tool: "prepare_release" }),
      record({ id: "c", status: "running" }),
      record({ id: "d", status: "running", jobId: "j1", tool: "execute_operation" }),
      record({ id: "e", status: "completed", userId: "u2" }),
    ])
      journal.set(r.id, r);
    await executor.loadOperations();
    const byId = Object.fromEntries(executor.useMcp.getState().operations.map((r) => [r.id, r]));
    expect(Object.keys(byId).sort()).toEqual(["a", "b", "c", "d"]);
    expect(byId.a).toMatchObject({ status: "cancelled", error: "Talvoy restarted. Prepare a new request." });
    expect(byId.b).toMatchObject({ status: "cancelled" });
    expect(byId.c).toMatchObject({ status: "unknown", error: "Check the store before preparing another request." });
    expect(byId.d!.status).toBe("running");
    expect(journal.get("a")!.status).toBe("cancelled");
  });

  it("follows native jobs and lost access on refresh", async () => {
    const { executor, state } = testExecutor();
    for (const r of [
      record({ id: "done", status: "running", jobId: "j1" }),
      record({ id: "lost", status: "running", jobId: "j2" }),
      record({ id: "busy", status: "running", jobId: "j3" }),
      record({ id: "ready", status: "ready", projectId: "elsewhere" }),
    ])
      await executor.saveOperation(r);
    state.jobs = [
      { id: "j1", status: "failed", error: "Upload refused" } as never,
      { id: "j3", status: "running" } as never,
    ];
    await executor.refreshOperations();
    const byId = Object.fromEntries(executor.useMcp.getState().operations.map((r) => [r.id, r]));
    expect(byId.done).toMatchObject({ status: "failed", result: { jobId: "j1", status: "failed" }, error: "Upload refused" });
    expect(byId.lost).toMatchObject({ status: "unknown", error: "Native job not found. Check the store." });
    expect(byId.busy!.status).toBe("running");
    expect(byId.ready).toMatchObject({ status: "cancelled", error: "Access unavailable. Prepare a new operation after reconnecting." });
  });

  it("cancels the ready records of a revoked connection only", async () => {
    const { executor } = testExecutor();
    await executor.saveOperation(record({ id: "mine", status: "ready" }));
    await executor.saveOperation(record({ id: "other", status: "ready", connectionId: "mcp:c2" }));
    await executor.revokePending("mcp:c1");
    const byId = Object.fromEntries(executor.useMcp.getState().operations.map((r) => [r.id, r.status]));
    expect(byId).toEqual({ mine: "cancelled", other: "ready" });
    await executor.revokePending(null);
    expect(executor.useMcp.getState().operations.every((r) => r.status === "cancelled")).toBe(true);
  });

  it("keeps the 200 newest records and every open one", async () => {
    const { executor } = testExecutor();
    await executor.saveOperation(record({ id: "open", status: "ready", createdAt: 0 }));
    for (let i = 0; i < 205; i++) await executor.saveOperation(record({ id: `r${i}`, status: "completed", createdAt: i + 1 }));
    const ids = executor.useMcp.getState().operations.map((r) => r.id);
    expect(ids).toHaveLength(201);
    expect(ids[0]).toBe("r204");
    expect(ids).toContain("open");
  });

  it("closes the sync run of a finished publication", async () => {
    const { executor, backend } = testExecutor({}, { mutations: { "syncRuns:update": () => null, "publishArtifacts:removeForRun": () => null } });
    const snapshot = { syncRunId: "run1", plan: { operations: [{ kind: "screenshot_replace" }] } };
    await executor.saveOperation(record({ id: "pub", tool: "prepare_publish", status: "completed", snapshot, jobId: "j9" }));
    await executor.saveOperation(record({ id: "pub2", tool: "prepare_publish", status: "unknown", snapshot: { syncRunId: "run2" }, error: "Lost" }));
    const updates = backend.calls.filter((c) => c.kind === "mutation").map((c) => [c.name, c.args]);
    expect(updates).toEqual([
      ["syncRuns:update", { syncRunId: "run1", status: "completed", summary: "Texts and screenshots published", nativeJobId: "j9" }],
      ["publishArtifacts:removeForRun", { syncRunId: "run1" }],
      ["syncRuns:update", { syncRunId: "run2", status: "failed", summary: "Lost", error: "Lost" }],
    ]);
  });
});
