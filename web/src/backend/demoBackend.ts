import type { Args } from "./client";
import { createAdCampaignStore } from "./fakeAdCampaigns";
import { createFakeBackend, paginate, type FakeBackend } from "./fakeBackend";
import { mcpHandlers } from "./fakeMcp";
import { projectHandlers } from "./fakeProject";
import { designRowHandlers } from "./recordsDesigns";
import { extraHandlers, samplePicture } from "./recordsExtras";
import { createSceneStore } from "./fakeScenes";
import { siteHandlers } from "./fakeSites";
import { createVideoStore, type ProjectAssetRow } from "./fakeVideos";
import { createStoreHandlers, type StoreSeed } from "./fakeStores";
import type { ObjectStorage } from "./objectStorage";

/** A project record as the backend's list holds it. */
export interface ProjectRecord {
  _id: string;
  name: string;
  description?: string;
  updatedAt: number;
  status: string;
  locales: string[];
  primaryLocale: string;
  targets?: string[];
  [key: string]: unknown;
}

const DAY = 86_400_000;

/** Sample projects of the demonstration mode. */
export function sampleProjectRecords(now: number = Date.now()): ProjectRecord[] {
  const make = (n: number, name: string, targets: string[] | undefined, status: string, locales: string[]): ProjectRecord => ({
    _id: `demo-project-${n}`,
    name,
    description: `${name}, a sample project.`,
    updatedAt: now - n * DAY,
    status,
    locales,
    primaryLocale: locales[0]!,
    ...(targets ? { targets } : {}),
  });
  return [
    {
      ...make(1, "Habit Garden", ["iphone-69-portrait", "play-phone"], "synced", ["en-US", "de-DE", "fr-FR"]),
      // Connected to the demonstration back end's sample app, so the store views have something to show.
      ascAppId: "6450000001",
      ascBundleId: "app.demo",
      ascVersionId: "version-140",
      ascVersionString: "1.4.0",
      playPackageName: "app.demo",
      localFolderPath: "/demo/sample-ios-app",
    },
    make(2, "Trail Notes", ["iphone-69-portrait", "ipad-13-portrait"], "draft", ["en-US"]),
    make(3, "Pocket Ledger", undefined, "draft", ["en-US", "es-ES"]),
    // Without App Store screenshots to show, Store Media first shows what these projects make.
    { ...make(4, "Studio Timer", ["mac-16-10", "windows-16-9"], "draft", ["en-US"]), sampleMediaMode: "installer" },
    // A Google Play app only, not linked to it yet: its Stores open on Google Play's Connect.
    { ...make(5, "Lumen Reader", ["play-phone", "play-tablet-10"], "synced", ["en-US", "ja-JP"]), sampleStore: "google_play", sampleMediaMode: "play-screenshots" },
  ];
}

/** What an in-memory backend starts from. */
export interface BackendRecords {
  workspace: { _id: string; name: string };
  user: { _id: string; heardFrom?: string };
  projects: ProjectRecord[];
  /** Project images: icons and uploaded editor assets, each with its project. */
  images?: ProjectImageRecord[];
  /** The store views' rows (listing drafts, sync runs, pages …). */
  stores?: StoreSeed;
  /** Stored designs, each as "designs:create" receives it. */
  designs?: { projectId: string; name: string; document: unknown }[];
  /** Where uploads are sent and stored files read; without it, files are taken without being sent. */
  storage?: ObjectStorage;
}

export interface ProjectImageRecord {
  _id: string;
  projectId: string;
  kind: string;
  fileName?: string;
  url?: string | null;
}

/**
 * An in-memory hosted backend over `records` with the functions the frame calls, in the shapes
 * the deployment answers; nothing leaves the page. The demonstration mode and the window's test
 * backend both run on it.
 */
export function createRecordsBackend(records: BackendRecords): FakeBackend {
  let projects = [...records.projects];
  let user = { ...records.user };
  const fileUrl = records.storage?.fileUrl;
  let uploads = 0;
  const byId = (args: Args) => projects.find((p) => p._id === args.projectId);
  const ads = createAdCampaignStore().handlers;
  const stores = createStoreHandlers(
    {
      get: (id) => projects.find((p) => p._id === id),
      patch: (id, changes) => {
        projects = projects.map((p) => (p._id === id ? { ...p, ...changes, updatedAt: Date.now() } : p));
      },
    },
    records.stores,
    Date.now,
    fileUrl,
  ).handlers;
  const sites = siteHandlers();
  const designs = designRowHandlers(stores, records.designs, fileUrl).handlers;

  const forProjects = projectHandlers(
    () => projects,
    (list) => {
      projects = list;
    },
    records.images,
    fileUrl,
  );
  const scenes = createSceneStore(undefined, fileUrl).handlers;
  // The video editor's media are the project's editor assets.
  const videoStore = createVideoStore({ assets: (projectId) => editorAssets({ projectId }) as ProjectAssetRow[] });
  const videos = videoStore.handlers;
  // The store views keep the editor assets and designs; icons and logo marks are the project
  // views' own, so an icon upload makes it the project's current icon; 3D renders are the
  // studio's. The editor assets list all three.
  const projectOwned = (args: Args) => args.kind === "icon" || args.kind === "logo-mark";
  const editorAssets = (args: Args) => [
    ...(stores.queries!["assets:listEditorAssets"]!(args) as { _id: string }[]).map((a) => ({ assetId: a._id, ...a })),
    ...(forProjects.queries!["assets:listEditorAssets"]!(args) as unknown[]),
    ...(scenes.queries!["assets:listEditorAssets"]!(args) as unknown[]),
  ];
  const forAgents = mcpHandlers(
    () => projects,
    (list) => {
      projects = list;
    },
    () => user._id,
    { queries: { ...stores.queries, ...designs.queries }, mutations: { ...stores.mutations, ...designs.mutations } },
    { videos: videoStore.videos, editorAssets: (args) => editorAssets(args) },
  );
  const allAssets = () =>
    projects.flatMap((p) => [
      ...(editorAssets({ projectId: p._id }) as { assetId: string }[]),
      ...(forProjects.queries!["assets:listIcons"]!({ projectId: p._id }) as { assetId: string }[]),
    ]);
  const extras = extraHandlers({
    editorAssets: (args) => editorAssets(args) as { assetId: string }[],
    allAssets,
    register: (args) => stores.mutations!["assets:register"]!(args),
    project: (projectId) => projects.find((p) => p._id === projectId),
  });
  return createFakeBackend({
    queries: {
      ...ads.queries,
      ...scenes.queries,
      ...videos.queries,
      ...forAgents.queries,
      ...forProjects.queries,
      ...stores.queries,
      ...sites.queries,
      ...designs.queries,
      ...extras.queries,
      "assets:listScreenshots": (args) =>
        (editorAssets(args) as { kind?: string; assetId: string }[]).filter((a) => a.kind === "screenshot"),
      "assets:listEditorAssets": editorAssets,
      "assets:getUrls": (args) => {
        const known = allAssets() as { assetId: string; url?: string }[];
        return Object.fromEntries((args.assetIds as string[]).map((id) => [id, known.find((a) => a.assetId === id)?.url ?? null]));
      },
      "users:myWorkspace": () => records.workspace,
      "users:me": () => user,
      "projects:list": (args) => paginate(projects, args),
      "appVersion:minimumDesktopVersion": () => null,
    },
    mutations: {
      ...ads.mutations,
      ...scenes.mutations,
      ...videos.mutations,
      ...forProjects.mutations,
      ...stores.mutations,
      ...sites.mutations,
      ...designs.mutations,
      ...extras.mutations,
      "assets:register": (args) =>
        (projectOwned(args) ? forProjects.mutations : stores.mutations)!["assets:register"]!(args),
      ...forAgents.mutations,
      "users:setHeardFrom": (args) => {
        user = { ...user, heardFrom: String(args.heardFrom) };
        return null;
      },
      "projects:update": (args) => {
        const p = byId(args);
        if (!p) throw new Error("Project not found");
        const { projectId: _id, ...changes } = args;
        void _id;
        projects = projects.map((q) => (q === p ? { ...q, ...changes, updatedAt: Date.now() } : q));
        return null;
      },
      "projects:setLocalFolder": () => null,
      "projects:remove": (args) => {
        projects = projects.filter((p) => p._id !== args.projectId);
        return null;
      },
      "feedback:submit": () => null,
      "ai/uploads:createAiUploadUrl": () => "data:,",
    },
    actions: {
      ...forProjects.actions,
      ...stores.actions,
      ...forAgents.actions,
      ...sites.actions,
      ...videos.actions,
      ...extras.actions,
      // Nothing leaves the page: media parts, like single uploads, are taken without being sent.
      "r2:mediaUploadParts": (args) =>
        (forAgents.actions!["r2:mediaUploadParts"]!(args) as { number: number }[]).map(({ number }) => ({ number })),
      "r2:createUpload": (args) => {
        const headers = { contentType: String(args.mimeType), cacheControl: "no-store" };
        // Numbered, so two files of one name stay two objects.
        const objectKey = `uploads/${String(args.projectId)}/${++uploads}/${String(args.fileName)}`;
        if (!records.storage) return { objectKey, headers };
        return { objectKey, uploadUrl: records.storage.uploadUrl(objectKey), headers };
      },
      "r2:completeUpload": () => null,
    },
  });
}

/** The hosted backend of the demonstration mode: sample data in memory, nothing leaves the page. */
export function createDemoBackendClient(now: number = Date.now()): FakeBackend {
  return createRecordsBackend({
    workspace: { _id: "demo-workspace", name: "Demo workspace" },
    user: { _id: "demo-user", heardFrom: "google" },
    projects: sampleProjectRecords(now),
    images: sampleProjectImages(),
  });
}

/** Images of the first sample project, for the campaign forms of the demonstration mode. */
function sampleProjectImages(): ProjectImageRecord[] {
  return [
    { _id: "demo-icon-1", projectId: "demo-project-1", kind: "icon", fileName: "icon.png", url: samplePicture("#14532d", "#86efac") },
    { _id: "demo-asset-1", projectId: "demo-project-1", kind: "screenshot", fileName: "garden.png", url: samplePicture("#1e3a8a", "#fbbf24") },
  ];
}
