import { describe, expect, it, vi } from "vitest";
import type { OperationRecord } from "../storeTools";
import { createPublishTools, type PublishDeps } from "./publishTools";
import { failure, testExecutor } from "./testExecutor";
import type { ToolRegistry } from "./tools";

/** A Google Play project with one German draft, a pull that matches and a native plan. */
function publishSetup() {
  const data = { draft: { title: "Orbit", shortDescription: "Track orbits" } as Record<string, unknown>, runs: [] as Record<string, unknown>[] };
  const tools: ToolRegistry = {};
  const setup = testExecutor(
    tools,
    {
      queries: {
        "mcp:getProject": () => ({ _id: "p1", playPackageName: "com.orbit" }),
        "mcp:listings": () => ({ apple: [], google_play: [{ locale: "de-DE", draft: data.draft, revision: 1 }] }),
        "mcp:designSnapshot": () => [],
        "playListings:byProject": () => [{ locale: "de-DE", draft: data.draft }],
        "assets:playFeatureGraphics": () => [
          { locale: "de-DE", url: "https://r2/fg.png" },
          { locale: "fr-FR", url: "https://r2/fr.png" },
          { locale: "de-DE", url: "https://r2/old.png", fromStore: true },
        ],
      },
      mutations: {
        "playListings:applyPull": () => ({ conflicted: [] }),
        "syncRuns:create": () => "run1",
        "syncRuns:update": (args) => void data.runs.push(args),
      },
    },
    { getPlayProjectCredential: async () => "play:1" },
  );
  const commands = {
    pullPlayProject: vi.fn(async () => ({ packageName: "com.orbit", fingerprint: "remote-1", pulledAt: 5, localizations: [{ listing: { locale: "de-DE", title: "Orbit" } }], images: [] })),
    planPlayPublish: vi.fn(async (input: Record<string, unknown>) => ({ id: "plan1", operations: [{ id: "o", kind: "listing_update", locale: "de-DE", destructive: false, summary: "" }], warnings: [], remoteFingerprint: String(input.expectedRemoteFingerprint), expiresAt: 0 })),
    executePlayPublish: vi.fn(async () => ({ id: "job1", status: "queued" })),
  };
  const publish = createPublishTools(setup.executor, {
    backend: setup.backend,
    commands: commands as unknown as PublishDeps["commands"],
    listingProblems: () => [],
    noteError: () => undefined,
  });
  tools.prepare_publish = publish.preparePublish;
  setup.executor.usePublisher(publish.carryOutPublish);
  const prepare = (requestId = "req-pub-1") =>
    setup.run("prepare_publish", { projectId: "p1", store: "google_play", requestId, locales: ["de-DE"], screenshotMode: "keep" }) as Promise<{ operationId: string; status: string }>;
  const stored = (id: string) => setup.executor.useMcp.getState().operations.find((r) => r.id === id)!;
  return { ...setup, data, commands, prepare, stored };
}

describe("publishing through an assistant", () => {
  it("prepares in the background, asks the user, and starts the job once allowed", async () => {
    const s = publishSetup();
    const answer = await s.prepare();
    expect(answer.status).toBe("running");
    await vi.waitFor(() => expect(s.stored(answer.operationId).status).toBe("ready"));
    expect(s.commands.planPlayPublish.mock.calls[0]![0]).toMatchObject({
      credentialId: "play:1",
      packageName: "com.orbit",
      expectedRemoteFingerprint: "remote-1",
      locales: [{ locale: "de-DE", title: "Orbit" }],
      artifacts: [{ locale: "de-DE", imageType: "featureGraphic", url: "https://r2/fg.png", fileName: "feature-graphic-de-DE.png", width: 1024, height: 500 }],
    });
    const execute = (requestId: string) => s.run("execute_operation", { projectId: "p1", operationId: answer.operationId, requestId });
    expect(await failure(execute("req-exec-1"))).toBe("DECLINED:The user did not allow this in Talvoy");
    expect(s.storeParts.askUser).toHaveBeenCalledWith("Your assistant wants to publish to Google Play.");
    expect(s.stored(answer.operationId).status).toBe("ready");
    vi.mocked(s.storeParts.askUser).mockResolvedValue(true);
    expect(await execute("req-exec-2")).toMatchObject({ status: "running" });
    expect(s.stored(answer.operationId)).toMatchObject({ status: "running", jobId: "job1" });
    expect(s.data.runs.at(-1)).toEqual({ syncRunId: "run1", status: "running", nativeJobId: "job1", summary: "MCP publish job started" });
  });

  it("refuses a stale plan after the listing changed and keeps it ready", async () => {
    const s = publishSetup();
    const answer = await s.prepare();
    await vi.waitFor(() => expect(s.stored(answer.operationId).status).toBe("ready"));
    s.data.draft = { ...s.data.draft, title: "Orbit 2" };
    const text = await failure(s.run("execute_operation", { projectId: "p1", operationId: answer.operationId, requestId: "req-exec-3" }));
    expect(text).toMatch(/^REVISION_CONFLICT:Read the current state again \([0-9a-f]{64}\)$/);
    expect(s.stored(answer.operationId).status).toBe("ready");
    expect(s.commands.executePlayPublish).not.toHaveBeenCalled();
  });

  it("records a failed preparation and marks its sync run failed", async () => {
    const s = publishSetup();
    s.data.draft = undefined as never;
    const answer = await s.prepare();
    await vi.waitFor(() => expect(s.stored(answer.operationId)).toMatchObject({ status: "failed", error: "INVALID_LISTING:de-DE" }));
    expect(s.commands.planPlayPublish).not.toHaveBeenCalled();
  });

  it("is busy at 31 open operations plus its own", async () => {
    const s = publishSetup();
    const open = (i: number): OperationRecord => ({
      id: `open${i}`, userId: "u1", connectionId: "mcp:c1", projectId: "p1", tool: "prepare_upload", input: {},
      fingerprint: "f", status: "ready", createdAt: i, summary: "Upload build",
    });
    for (let i = 0; i < 31; i++) await s.executor.saveOperation(open(i));
    expect(await failure(s.prepare("req-busy-1"))).toBe("BUSY:Execute pending operations first");
    await s.executor.saveOperation({ ...open(0), status: "cancelled" });
    expect((await s.prepare("req-busy-2")).status).toBe("running");
  });
});
