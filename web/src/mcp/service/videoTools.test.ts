import { describe, expect, it } from "vitest";
import { createCreativeStore } from "../../backend/fakeCreative";
import { createFakeBackend, type FakeHandlers } from "../../backend/fakeBackend";
import { DEFAULT_THEME, type Artboard } from "../../shared/design/schema";
import { artboard } from "../../shared/design/testFixtures";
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
  const { videos, handlers: videoHandlers } = videoBackend();
  const { handlers: creative } = createCreativeStore();
  const handlers: FakeHandlers = {
    queries: { ...creative.queries, ...videoHandlers.queries, "mcp:getProject": () => ({ _id: "p1", name: "Orbit", primaryLocale: "en-US", locales: ["en-US"], targets: ["iphone-69-portrait"] }) },
    mutations: { ...creative.mutations, ...videoHandlers.mutations },
  };
  const seedDesign = (artboards: Artboard[]) =>
    creative.mutations!["designs:create"]!({
      projectId: "p1",
      name: "Set",
      document: { schemaVersion: 1, id: "doc", projectId: "p1", locale: "en-US", target: "iphone-69-portrait", theme: DEFAULT_THEME, shelf: { elements: [], revision: 0 }, artboards },
    });
  const registry = createToolRegistry({ backend: createFakeBackend(handlers), openProject: () => undefined, media: {} as never });
  return { videos, seedDesign, ...testExecutor(registry.tools, handlers) };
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

describe("design scenes", () => {
  const boards = (count: number) => Array.from({ length: count }, (_, i) => artboard(`a${i + 1}`, `Screenshot ${i + 1}`));
  type Made = { videoId: string; revision: number; addedSceneIds?: string[] };

  it("makes a video from a design's screenshots in use, within the seconds left", async () => {
    const { run, seedDesign, videos } = setup();
    seedDesign([...boards(4), { ...artboard("spare", "Spare"), excluded: true, motion: { duration: 3 } }, { ...artboard("m", "Moving"), motion: { duration: 2 } }]);
    const made = (await run("create_video", { projectId: "p1", name: "V", store: "play", scenes: [shot("s1")], fromDesign: { target: "iphone-69-portrait" }, requestId: rid() })) as Made;
    const scenes = (videos.get(made.videoId)!.document as { scenes: Args[] }).scenes;
    expect(scenes.map((s) => [s.kind, (s.design as Args | undefined)?.artboardId ?? s.assetId, s.duration])).toEqual([
      ["image", "asset1", 6],
      ...boards(4).map((a) => ["design", a.id, 5]),
      ["design", "m", 2],
    ]);
    expect(scenes[1]).toMatchObject({ assetId: "", design: { target: "iphone-69-portrait" }, trimStart: 0, motion: "none", transition: "fade", text: {}, volume: 0 });
  });

  it("refuses design scenes beyond the seconds left and inserts them where asked", async () => {
    const { run, seedDesign, videos } = setup();
    seedDesign(boards(3));
    const made = (await run("create_video", { projectId: "p1", name: "V", store: "play", scenes: [shot("s1", { duration: 20 })], requestId: rid() })) as Made;
    const add = (extra: Args) => run("add_design_scenes", { projectId: "p1", videoId: made.videoId, expectedRevision: made.revision, target: "iphone-69-portrait", requestId: rid(), ...extra });
    expect(await failure(add({}))).toBe("INVALID_INPUT:Only 10.0 seconds are left in this video; pass secondsEach");
    expect(await failure(add({ artboardIds: ["zz"] }))).toBe("NOT_FOUND:Screenshot not found");
    const added = (await add({ secondsEach: 3, at: 0 })) as Made;
    const scenes = (videos.get(made.videoId)!.document as { scenes: Args[] }).scenes;
    expect(scenes.map((s) => s.id)).toEqual([...added.addedSceneIds!, "s1"]);
  });

  it("refuses a scene that points at an artboard the design no longer holds", async () => {
    const { run, seedDesign } = setup();
    seedDesign(boards(1));
    const scene = { id: "d1", assetId: "", kind: "design", design: { target: "iphone-69-portrait", artboardId: "gone" }, duration: 5 };
    expect(await failure(run("create_video", { projectId: "p1", name: "V", store: "play", scenes: [scene], requestId: rid() }))).toBe(
      "NOT_FOUND:Scene d1 points at a design artboard that does not exist",
    );
  });
});
