import { describe, expect, it, vi } from "vitest";
import type { OperationRecord } from "../storeTools";
import { createCreativeStore } from "../../backend/fakeCreative";
import { DEFAULT_THEME, type Artboard } from "../../shared/design/schema";
import { artboard } from "../../shared/design/testFixtures";
import { createScreenshotStaging } from "./publishScreenshots";
import { createPublishTools, listingProblems, type PublishDeps } from "./publishTools";
import { failure, testExecutor } from "./testExecutor";
import type { ToolRegistry } from "./tools";

/** A Google Play project with one German draft, a pull that matches and a native plan. */
function publishSetup() {
  const data = {
    draft: { title: "Orbit", shortDescription: "Track orbits", fullDescription: "Track every orbit in the sky." } as Record<string, unknown>,
    runs: [] as Record<string, unknown>[],
    artifacts: [] as Record<string, unknown>[],
  };
  const { handlers: creative } = createCreativeStore();
  const tools: ToolRegistry = {};
  const setup = testExecutor(
    tools,
    {
      queries: {
        ...creative.queries,
        "designs:listTargets": () => [{ target: "play-phone" }, { target: "iphone-69-portrait" }],
        "mcp:getProject": () => ({ _id: "p1", name: "Orbit App", playPackageName: "com.orbit" }),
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
        ...creative.mutations,
        "publishArtifacts:register": (args) => (data.artifacts.push(args), { url: `https://r2/${String(args.objectKey)}` }),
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
    listingProblems,
    screenshots: createScreenshotStaging({
      backend: setup.backend,
      renderPng: async (board) => new Blob([board.id]),
      upload: async (_storage, request) => ({ objectKey: request.fileName, fileName: request.fileName, mimeType: "image/png", size: request.body.size, checksum: "x" }),
    }),
    noteError: () => undefined,
  });
  tools.prepare_publish = publish.preparePublish;
  setup.executor.usePublisher(publish.carryOutPublish);
  const prepare = (requestId = "req-pub-1", screenshotMode = "keep") =>
    setup.run("prepare_publish", { projectId: "p1", store: "google_play", requestId, locales: ["de-DE"], screenshotMode }) as Promise<{ operationId: string; status: string }>;
  const seedDesign = (target: string, artboards: Artboard[]) =>
    creative.mutations!["designs:create"]!({
      projectId: "p1",
      name: "Set",
      document: { schemaVersion: 1, id: `doc-${target}`, projectId: "p1", locale: "de-DE", target, theme: DEFAULT_THEME, shelf: { elements: [], revision: 0 }, artboards },
    });
  const stored = (id: string) => setup.executor.useMcp.getState().operations.find((r) => r.id === id)!;
  return { ...setup, data, commands, prepare, stored, seedDesign };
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

describe("replacing screenshots through an assistant", () => {
  const board = (id: string, extra: Partial<Artboard> = {}) => ({ ...artboard(id, id), width: 1080, height: 1920, ...extra });

  it.each([
    [[], "NO_SCREENSHOTS:Create screenshots first or use keep"],
    [[board("one"), board("spare", { excluded: true })], "google_play needs at least 2 Android phone screenshots. Design 1 more, or keep the current ones."],
    [Array.from({ length: 9 }, (_, i) => board(`b${i}`)), "TOO_MANY_SCREENSHOTS:Android phone"],
  ])("refuses a phone design of %#", async (artboards, error) => {
    const s = publishSetup();
    if (artboards.length > 0) s.seedDesign("play-phone", artboards);
    const answer = await s.prepare("req-shots-1", "replace");
    await vi.waitFor(() => expect(s.stored(answer.operationId)).toMatchObject({ status: "failed", error }));
    expect(s.commands.planPlayPublish).not.toHaveBeenCalled();
  });

  it("renders the Google Play designs in use and hands them to the plan", async () => {
    const s = publishSetup();
    s.seedDesign("play-phone", [board("first"), board("spare", { excluded: true }), board("second")]);
    s.seedDesign("iphone-69-portrait", [artboard("apple")]);
    const answer = await s.prepare("req-shots-2", "replace");
    await vi.waitFor(() => expect(s.stored(answer.operationId).status).toBe("ready"));
    const artifacts = s.commands.planPlayPublish.mock.calls[0]![0].artifacts as Record<string, unknown>[];
    expect(artifacts.map((a) => [a.fileName, a.imageType, a.order, a.url])).toEqual([
      ["Orbit-App-play-phone-de-DE-1.png", "phoneScreenshots", 0, "https://r2/Orbit-App-play-phone-de-DE-1.png"],
      ["Orbit-App-play-phone-de-DE-2.png", "phoneScreenshots", 1, "https://r2/Orbit-App-play-phone-de-DE-2.png"],
      ["feature-graphic-de-DE.png", "featureGraphic", 0, "https://r2/fg.png"],
    ]);
    expect(artifacts[0]).toMatchObject({ width: 1080, height: 1920, checksum: expect.stringMatching(/^[0-9a-f]{64}$/), sourceHash: expect.stringMatching(/^[0-9a-f]{64}$/) });
    expect(s.data.artifacts.map((a) => a.syncRunId)).toEqual(["run1", "run1"]);
  });

  it("refuses a listing that breaks the store's rules", async () => {
    const s = publishSetup();
    s.data.draft = { ...s.data.draft, title: "O" };
    const answer = await s.prepare("req-shots-3");
    await vi.waitFor(() => expect(s.stored(answer.operationId)).toMatchObject({ status: "failed", error: "INVALID_LISTING:de-DE" }));
  });
});
