import { describe, expect, it } from "vitest";
import { createFakeBackend, type FakeHandlers } from "../../backend/fakeBackend";
import { createToolRegistry } from "./registry";
import { failure, testExecutor } from "./testExecutor";
import type { Args } from "./tools";

/** The backend's creatives, kept by id with their revisions. */
function videoBackend() {
  const videos = new Map<string, { _id: string; projectId: string; name: string; revision: number; document: unknown }>();
  let next = 0;
  const handlers: FakeHandlers = {
    queries: {
      "creatives:get": ({ id }) => videos.get(String(id)) ?? null,
      "creatives:list": ({ projectId }) => [...videos.values()].filter((v) => v.projectId === projectId),
      "creatives:sources": ({ ids }) => (ids as string[]).map((id) => ({ _id: id, kind: "image", fileName: `${id}.png` })),
    },
    mutations: {
      "creatives:save": ({ projectId, id, name, revision, document }) => {
        const existing = id ? videos.get(String(id)) : undefined;
        if (existing && existing.revision !== revision) throw new Error("REVISION_CONFLICT:stale");
        const saved = { _id: existing?._id ?? `video${++next}`, projectId: String(projectId), name: String(name), revision: (existing?.revision ?? 0) + 1, document };
        videos.set(saved._id, saved);
        return { id: saved._id, revision: saved.revision };
      },
      "creatives:remove": ({ id }) => void videos.delete(String(id)),
    },
  };
  return { videos, handlers };
}

function setup() {
  const { videos, handlers } = videoBackend();
  const registry = createToolRegistry({ backend: createFakeBackend(handlers), openProject: () => undefined, media: {} as never });
  return { videos, ...testExecutor(registry.tools, handlers) };
}

let n = 0;
const rid = () => `req-vid-${++n}`;
const shot = (id: string, extra: Args = {}) => ({ id, assetId: "asset1", kind: "image", duration: 6, ...extra });

describe("video tools", () => {
  it.each([
    [{ store: "play" }, { width: 1920, height: 1080, purpose: "preview" }],
    [{ store: "ads" }, { width: 1080, height: 1920, purpose: "preview" }],
    [{ store: "apple" }, { width: 3840, height: 1646, purpose: "header" }],
    [{ store: "apple", purpose: "search" }, { width: 3840, height: 2560, purpose: "search" }],
  ])("sizes a new video by store and purpose: %j", async (placement, expected) => {
    const { run, videos } = setup();
    const answer = (await run("create_video", { projectId: "p1", name: " Promo ", scenes: [shot("s1")], requestId: rid(), ...placement })) as { videoId: string; warning?: string };
    expect(videos.get(answer.videoId)).toMatchObject({ name: "Promo", document: { schemaVersion: 2, fps: 30, ...expected } });
    expect(answer.warning).toBeUndefined();
  });

  it.each([
    [{ store: "play", purpose: "header", scenes: [shot("s1")] }, "INVALID_INPUT:Only App Store videos have a header or search purpose"],
    [{ store: "apple", purpose: "preview", scenes: [shot("s1", { duration: 15 }), { id: "c", assetId: "", kind: "card", duration: 2 }] }, "INVALID_INPUT:App previews must show the app in use: no title cards, logos or device and split layouts"],
    [{ store: "apple", scenes: [] }, "INVALID_INPUT:Give scenes or fromDesign"],
    [{ store: "apple", scenes: [shot("a"), shot("a")] }, "INVALID_INPUT:Scene IDs must be unique"],
  ])("refuses %j", async (draft, text) => {
    const { run } = setup();
    expect(await failure(run("create_video", { projectId: "p1", name: "V", requestId: rid(), ...draft }))).toBe(text);
  });

  it("warns about a short app preview and reads it back with its rules", async () => {
    const { run } = setup();
    const created = (await run("create_video", { projectId: "p1", name: "V", store: "apple", purpose: "preview", scenes: [shot("s1")], requestId: rid() })) as { videoId: string; warning: string };
    expect(created.warning).toBe("Export needs at least 15 seconds. Add scenes or make them longer.");
    expect(await run("get_video", { projectId: "p1", videoId: created.videoId })).toMatchObject({
      seconds: 6,
      rules: { minSeconds: 15, maxSeconds: 30 },
      media: [{ assetId: "asset1", kind: "image" }],
    });
    expect(await failure(run("get_video", { projectId: "other", videoId: created.videoId }))).toBe("NOT_FOUND:Video not found");
    expect(await run("list_videos", { projectId: "p1", store: "play" })).toEqual({ videos: [] });
  });

  it("undoes a creation, redoes it under a new id and follows that id", async () => {
    const { run, videos } = setup();
    const { videoId } = (await run("create_video", { projectId: "p1", name: "V", store: "ads", scenes: [shot("s1")], requestId: rid() })) as { videoId: string };
    const undo = (extra: Args = {}) => run("undo", { projectId: "p1", area: "video", requestId: rid(), ...extra });
    const redo = () => run("redo", { projectId: "p1", area: "video", requestId: rid() });
    expect(await undo()).toEqual({ deleted: true });
    expect(videos.has(videoId)).toBe(false);
    const back = (await redo()) as { videoId: string; revision: number };
    expect(back.videoId).not.toBe(videoId);
    expect(videos.get(back.videoId)!.name).toBe("V");
    expect(await undo({ videoId: back.videoId })).toEqual({ deleted: true });
    expect(await failure(undo())).toBe("NOTHING_TO_UNDO:No MCP video change");
  });

  it("refuses stale edits and an undo over a newer change", async () => {
    const { run, videos } = setup();
    const { videoId, revision } = (await run("create_video", { projectId: "p1", name: "V", store: "ads", scenes: [shot("s1")], requestId: rid() })) as { videoId: string; revision: number };
    const stale = await run("edit_video", { projectId: "p1", videoId, expectedRevision: revision + 1, name: "W", requestId: rid() });
    expect(stale).toMatchObject({ error: { code: "REVISION_CONFLICT", message: `REVISION_CONFLICT:The video changed (revision ${revision}). Read get_video again.` }, current: { videoId } });
    await run("edit_video", { projectId: "p1", videoId, expectedRevision: revision, name: "W", requestId: rid() });
    videos.set(videoId, { ...videos.get(videoId)!, revision: 99 });
    const undone = await run("undo", { projectId: "p1", area: "video", videoId, requestId: rid() });
    expect(undone).toMatchObject({ error: { message: "REVISION_CONFLICT:The video changed since. Nothing was undone." } });
    expect(videos.get(videoId)!.name).toBe("W");
  });
});
