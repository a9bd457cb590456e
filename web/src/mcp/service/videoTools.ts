import type { BackendClient } from "../../backend/client";
import {
  APP_STORE_VIDEO_SIZES,
  checkCreativeVideo,
  normalizeCreativeVideo,
  sceneMediaIds,
  videoLength,
  type CreativeVideoDocument,
  type VideoPurpose,
  minimumExportLength,
} from "../../creative/publicVideo";
import type { DesignBase } from "../../creative/publicDocuments";
import { createDesignStore, resolveTarget } from "./designStore";
import { fail, type Args, type ToolCall, type ToolRegistry } from "./tools";

type Backend = Pick<BackendClient, "query" | "mutation">;
type VideoStore = "apple" | "play" | "ads";

interface StoredVideo {
  _id: string;
  projectId: string;
  name: string;
  revision: number;
  document: unknown;
  updatedAt?: number;
}

interface Side {
  name: string;
  document: CreativeVideoDocument;
}

/** One change of a video: what it was before (null: created) and after (null: deleted). */
interface VideoEntry {
  projectId: string;
  videoId: string;
  before: Side | null;
  after: Side | null;
  revision: number | null;
}

const HISTORY_LIMIT = 100;
const FRAMES = ["builtin:iphone-frame", "builtin:android-frame", "builtin:ipad-frame"];

export function videoSize(store: VideoStore, purpose: VideoPurpose): { width: number; height: number } {
  if (store === "ads") return { width: 1080, height: 1920 };
  if (store === "play") return { width: 1920, height: 1080 };
  return APP_STORE_VIDEO_SIZES[purpose];
}

/** A stored video of the project with its checked document. */
export async function loadVideo(backend: Pick<BackendClient, "query">, projectId: unknown, videoId: unknown): Promise<StoredVideo & { document: CreativeVideoDocument }> {
  const stored = await backend.query<StoredVideo | null>("creatives:get", { id: videoId }).catch(() => null);
  if (!stored || stored.projectId !== projectId) fail("NOT_FOUND:Video not found");
  const check = checkCreativeVideo(normalizeCreativeVideo(stored.document as CreativeVideoDocument));
  if (!check.ok) fail(`INVALID_INPUT:${check.messages.join("; ")}`);
  return { ...stored, document: check.document };
}

export const minSeconds = (store: VideoStore, purpose: VideoPurpose) => minimumExportLength({ store, purpose });
const maxSeconds = (store: VideoStore) => (store === "ads" ? 60 : 30);
const round2 = (n: number) => Math.round(n * 100) / 100;

function rules(store: VideoStore, purpose: VideoPurpose) {
  const note =
    store !== "apple"
      ? undefined
      : purpose === "preview"
        ? "An App Store app preview must show the app in use: screen recordings or screenshots, layout full only, no title cards or logos."
        : "Keep text and key art inside Apple's safe area; Apple crops the rest on some devices.";
  return { minSeconds: minSeconds(store, purpose), maxSeconds: maxSeconds(store), ...(note ? { note } : {}) };
}

function summary(videoId: string, revision: number, document: CreativeVideoDocument) {
  const store = document.store ?? "apple";
  const min = minSeconds(store, document.purpose);
  const seconds = round2(videoLength(document));
  return {
    videoId,
    revision,
    seconds,
    ...(seconds < min ? { warning: `Export needs at least ${min} seconds. Add scenes or make them longer.` } : {}),
  };
}

function purposeFor(store: VideoStore, given: unknown, current?: VideoPurpose): VideoPurpose {
  if (store === "apple") return (given as VideoPurpose | undefined) ?? current ?? "header";
  if (given !== undefined && given !== "preview") fail("INVALID_INPUT:Only App Store videos have a header or search purpose");
  return "preview";
}

/** What agents read of every video: its id, name, revision, placement, size and length. */
function described(video: StoredVideo, document: CreativeVideoDocument) {
  return {
    videoId: video._id,
    name: video.name,
    revision: video.revision,
    store: document.store ?? "apple",
    purpose: document.purpose,
    size: { width: document.width, height: document.height },
    seconds: round2(videoLength(document)),
  };
}

const MAX_SCENES = 30;
const DEFAULT_SCENE_SECONDS = 5;
const sceneSeconds = (scenes: readonly Args[]) => scenes.reduce((sum, s) => sum + (typeof s.duration === "number" ? s.duration : 0), 0);

interface DesignSource {
  target: string;
  artboardIds?: string[];
  secondsEach?: number;
}

const withIds = (scenes: Args[]) => scenes.map((scene) => (scene.id ? scene : { ...scene, id: crypto.randomUUID() }));

/** Builds and checks a video document from a draft; version 2, 30 frames a second. */
export function buildDocument(draft: { store: VideoStore; purpose: VideoPurpose; scenes: Args[]; music: unknown; posterTime: number }): CreativeVideoDocument {
  const check = checkCreativeVideo({
    schemaVersion: 2,
    store: draft.store,
    purpose: draft.purpose,
    ...videoSize(draft.store, draft.purpose),
    fps: 30,
    posterTime: draft.posterTime,
    scenes: draft.scenes,
    music: draft.music ?? null,
  });
  if (!check.ok) fail(`INVALID_INPUT:${check.messages.join("; ")}`);
  const document = check.document;
  if (document.store === "apple" && document.purpose === "preview") {
    const shown = document.scenes.every((s) => s.kind !== "card" && !s.logoAssetId && (!s.style || s.style.layout === "full"));
    if (!shown) fail("INVALID_INPUT:App previews must show the app in use: no title cards, logos or device and split layouts");
  }
  return document;
}

/** The video tools that need no renderer: list, read, create (also from designs), edit, delete and their history. */
export function createVideoTools(backend: Backend) {
  const designs = createDesignStore(backend);
  let past: VideoEntry[] = [];
  let future: VideoEntry[] = [];

  const push = (entry: VideoEntry) => {
    past = [...past, entry].slice(-HISTORY_LIMIT);
    future = [];
  };

  const load = (projectId: unknown, videoId: unknown) => loadVideo(backend, projectId, videoId);

  const expectVideoRevision = (expected: unknown, revision: number) => {
    if (expected !== revision) fail(`REVISION_CONFLICT:The video changed (revision ${revision}). Read get_video again.`);
  };

  const save = (projectId: unknown, side: Side, id?: string, revision = 0) =>
    backend.mutation<{ id: string; revision: number }>("creatives:save", {
      projectId,
      ...(id ? { id } : {}),
      name: side.name,
      revision,
      document: side.document,
    });

  /** Scenes that show a design's artboards, as many as the video has room for. */
  async function designScenes(projectId: unknown, source: DesignSource, room: { scenes: number; seconds: number }): Promise<Args[]> {
    const project = await designs.getProject(projectId);
    const target = resolveTarget(project, source.target);
    const { document } = await designs.requireDesign(projectId, target);
    const artboards = source.artboardIds?.length
      ? source.artboardIds.map((id) => document.artboards.find((a) => a.id === id) ?? fail("NOT_FOUND:Screenshot not found"))
      : document.artboards.filter((a) => !a.excluded);
    const chosen = artboards.slice(0, Math.max(0, room.scenes));
    if (chosen.length === 0) fail("INVALID_INPUT:A video holds up to 30 scenes");
    const scenes = chosen.map((artboard) => ({
      id: crypto.randomUUID(),
      assetId: "",
      kind: "design",
      design: { target: target.id, artboardId: artboard.id },
      duration: source.secondsEach ?? artboard.motion?.duration ?? DEFAULT_SCENE_SECONDS,
      trimStart: 0,
      motion: "none",
      transition: "fade",
      text: {},
      volume: 0,
    }));
    if (sceneSeconds(scenes) > room.seconds + 0.001) fail(`INVALID_INPUT:Only ${Math.max(0, room.seconds).toFixed(1)} seconds are left in this video; pass secondsEach`);
    return scenes;
  }

  /** Every design scene must point at an artboard its design still holds. */
  async function checkDesignScenes(projectId: unknown, scenes: readonly { id: string; kind: string; design?: { target: string; artboardId: string } | undefined }[]) {
    for (const scene of scenes) {
      if (scene.kind !== "design" || !scene.design) continue;
      const base = await backend.query<DesignBase | null>("designs:getBase", { projectId, target: scene.design.target }).catch(() => null);
      const found = base?.artboards.some((row) => (row.document as { id?: unknown } | null)?.id === scene.design!.artboardId);
      if (!found) fail(`NOT_FOUND:Scene ${scene.id} points at a design artboard that does not exist`);
    }
  }

  async function listVideos({ args }: ToolCall) {
    const stored = (await backend.query<StoredVideo[]>("creatives:list", { projectId: args.projectId })) ?? [];
    const videos = stored.flatMap((video) => {
      const check = checkCreativeVideo(normalizeCreativeVideo((video.document ?? {}) as CreativeVideoDocument));
      if (!check.ok) return [];
      const document = check.document;
      const store = document.store ?? "apple";
      if ((args.store && args.store !== store) || (args.purpose && args.purpose !== document.purpose)) return [];
      return [
        {
          ...described(video, document),
          scenes: document.scenes.length,
          ...(video.updatedAt !== undefined ? { updatedAt: video.updatedAt } : {}),
        },
      ];
    });
    return { videos };
  }

  async function getVideo({ args }: ToolCall) {
    const video = await load(args.projectId, args.videoId);
    const { document } = video;
    const ids = [...new Set([...document.scenes.flatMap(sceneMediaIds), ...(document.music ? [document.music.assetId] : [])])];
    const sources = ids.length
      ? ((await backend.query<({ _id: string; kind?: string; fileName?: string; duration?: number } | null)[]>("creatives:sources", { projectId: args.projectId, ids })) ?? [])
      : [];
    return {
      ...described(video, document),
      rules: rules(document.store ?? "apple", document.purpose),
      frames: FRAMES,
      media: sources.flatMap((s) => (s ? [{ assetId: s._id, kind: s.kind, name: s.fileName, ...(s.duration !== undefined ? { duration: s.duration } : {}) }] : [])),
      document,
    };
  }

  async function createVideo({ args, reauthorize }: ToolCall) {
    const store = args.store as VideoStore;
    const purpose = purposeFor(store, args.purpose);
    const given = withIds((args.scenes as Args[] | undefined) ?? []);
    const fromDesign = args.fromDesign as DesignSource | undefined;
    const scenes = fromDesign
      ? [...given, ...(await designScenes(args.projectId, fromDesign, { scenes: MAX_SCENES - given.length, seconds: maxSeconds(store) - sceneSeconds(given) }))]
      : given;
    if (scenes.length === 0) fail("INVALID_INPUT:Give scenes or fromDesign");
    const document = buildDocument({ store, purpose, scenes, music: args.music ?? null, posterTime: (args.posterTime as number | undefined) ?? 0 });
    await checkDesignScenes(args.projectId, document.scenes);
    await reauthorize();
    const side = { name: String(args.name).trim(), document };
    const saved = await save(args.projectId, side);
    push({ projectId: String(args.projectId), videoId: saved.id, before: null, after: side, revision: saved.revision });
    return summary(saved.id, saved.revision, document);
  }

  async function editVideo({ args, reauthorize }: ToolCall) {
    const video = await load(args.projectId, args.videoId);
    expectVideoRevision(args.expectedRevision, video.revision);
    const current = video.document;
    const store = current.store ?? "apple";
    const purpose = purposeFor(store, args.purpose, current.purpose);
    const document = buildDocument({
      store,
      purpose,
      scenes: args.scenes !== undefined ? withIds(args.scenes as Args[]) : (current.scenes as unknown as Args[]),
      music: args.music !== undefined ? args.music : current.music,
      posterTime: (args.posterTime as number | undefined) ?? current.posterTime,
    });
    if (args.scenes !== undefined) await checkDesignScenes(args.projectId, document.scenes);
    await reauthorize();
    const after = { name: args.name !== undefined ? String(args.name).trim() : video.name, document };
    const saved = await save(args.projectId, after, video._id, video.revision);
    push({ projectId: String(args.projectId), videoId: saved.id, before: { name: video.name, document: current }, after, revision: saved.revision });
    return summary(saved.id, saved.revision, document);
  }

  async function addDesignScenes({ args, reauthorize }: ToolCall) {
    const video = await load(args.projectId, args.videoId);
    expectVideoRevision(args.expectedRevision, video.revision);
    const current = video.document;
    const store = current.store ?? "apple";
    const existing = current.scenes as unknown as Args[];
    const added = await designScenes(args.projectId, args as unknown as DesignSource, {
      scenes: MAX_SCENES - existing.length,
      seconds: maxSeconds(store) - videoLength(current),
    });
    const at = Math.min((args.at as number | undefined) ?? existing.length, existing.length);
    const document = buildDocument({
      store,
      purpose: current.purpose,
      scenes: [...existing.slice(0, at), ...added, ...existing.slice(at)],
      music: current.music,
      posterTime: current.posterTime,
    });
    await checkDesignScenes(args.projectId, added as unknown as CreativeVideoDocument["scenes"]);
    await reauthorize();
    const after = { name: video.name, document };
    const saved = await save(args.projectId, after, video._id, video.revision);
    push({ projectId: String(args.projectId), videoId: saved.id, before: { name: video.name, document: current }, after, revision: saved.revision });
    return { ...summary(saved.id, saved.revision, document), addedSceneIds: added.map((s) => s.id) };
  }

  async function deleteVideo({ args, reauthorize }: ToolCall) {
    const video = await load(args.projectId, args.videoId);
    expectVideoRevision(args.expectedRevision, video.revision);
    await reauthorize();
    await backend.mutation("creatives:remove", { id: video._id });
    push({ projectId: String(args.projectId), videoId: video._id, before: { name: video.name, document: video.document }, after: null, revision: null });
    return { deleted: true };
  }

  /** Undoes or redoes the newest MCP change of a video; refuses when the video changed since. */
  async function changeVideoHistory(projectId: string, videoId: string | undefined, direction: "undo" | "redo", reauthorize: () => Promise<void>) {
    const from = direction === "undo" ? past : future;
    const index = from.findLastIndex((e) => e.projectId === projectId && (!videoId || e.videoId === videoId));
    if (index < 0) fail(direction === "undo" ? "NOTHING_TO_UNDO:No MCP video change" : "NOTHING_TO_REDO:No MCP video change");
    const entry = from[index]!;
    const [present, restore] = direction === "undo" ? [entry.after, entry.before] : [entry.before, entry.after];
    const stored = await backend.query<StoredVideo | null>("creatives:get", { id: entry.videoId }).catch(() => null);
    const exists = !!stored && stored.projectId === projectId;
    if (present ? !exists || stored!.revision !== entry.revision : exists) fail("REVISION_CONFLICT:The video changed since. Nothing was undone.");
    await reauthorize();
    let answer: { videoId: string; revision: number } | { deleted: true };
    let now: { id: string; revision: number | null };
    if (!restore) {
      await backend.mutation("creatives:remove", { id: entry.videoId });
      answer = { deleted: true };
      now = { id: entry.videoId, revision: null };
    } else {
      const saved = exists ? await save(projectId, restore, entry.videoId, stored!.revision) : await save(projectId, restore);
      answer = { videoId: saved.id, revision: saved.revision };
      now = saved;
    }
    from.splice(index, 1);
    const moved = { ...entry, videoId: now.id, revision: now.revision };
    if (direction === "undo") future = [...future, moved];
    else past = [...past, moved].slice(-HISTORY_LIMIT);
    if (now.id !== entry.videoId) {
      const follow = (e: VideoEntry) => (e.videoId === entry.videoId ? { ...e, videoId: now.id } : e);
      past = past.map(follow);
      future = future.map(follow);
    }
    return answer;
  }

  const tools: ToolRegistry = {
    list_videos: listVideos,
    get_video: getVideo,
    create_video: createVideo,
    edit_video: editVideo,
    add_design_scenes: addDesignScenes,
    delete_video: deleteVideo,
  };
  return {
    tools,
    changeVideoHistory,
    clear: () => {
      past = [];
      future = [];
    },
  };
}
