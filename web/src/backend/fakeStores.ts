// In-memory rows of the store views for the fake backend: listing drafts with revisions, pulls
// with conflicts, sync runs, publish artifacts with signed addresses, mirrored store images,
// hosted pages and the project workspace. Handlers by wire name, as the deployment answers.
import type { ListingLocale } from "../native/types";
import type { Args } from "./client";
import type { FakeHandlers } from "./fakeBackend";
import { storedAt, type FileUrl } from "./objectStorage";
import type {
  ActiveVersion,
  EditorAsset,
  PagesList,
  PlayListingLocale,
  PlayListingRow,
  SnapshotScreenshot,
  StoreListingRow,
  SyncRun,
  SyncRunStatus,
  TargetDesigns,
} from "./storeRecords";

/** What the store handlers read and change of a project record. */
export interface ProjectAccess {
  get(projectId: string): Record<string, unknown> | undefined;
  patch(projectId: string, changes: Record<string, unknown>): void;
}

export interface StoreSeed {
  storeListings?: StoreListingRow[];
  playListings?: PlayListingRow[];
  syncRuns?: SyncRun[];
  pages?: Record<string, PagesList>;
  designTargets?: Record<string, TargetDesigns[]>;
  assets?: EditorAsset[];
}

export interface StoreData {
  storeListings: StoreListingRow[];
  playListings: PlayListingRow[];
  syncRuns: SyncRun[];
  artifacts: { _id: string; syncRunId: string; objectKey: string; url: string; [key: string]: unknown }[];
  assets: EditorAsset[];
  pages: Map<string, PagesList>;
  designTargets: Map<string, TargetDesigns[]>;
  workspaces: Map<string, { activeVersion: ActiveVersion | null }>;
}

/** The address at which the fake signs staged files; nothing is ever served there. */
export const FAKE_STORAGE_ORIGIN = "https://storage.talvoy.invalid";

const APPLE_FIELDS: readonly (keyof ListingLocale)[] = [
  "name",
  "subtitle",
  "description",
  "promotionalText",
  "keywords",
  "supportUrl",
  "marketingUrl",
  "whatsNew",
];
const PLAY_FIELDS: readonly (keyof PlayListingLocale)[] = ["title", "shortDescription", "fullDescription", "video", "releaseNotes"];

/**
 * Merges a pulled listing into a draft field by field: a field left alone locally takes the
 * store's text, a field the store left alone keeps the local text, and a field both changed
 * differently is a conflict (the local text stays until it is resolved). Without an earlier pull,
 * a field counts as changed locally when it holds text.
 */
export function mergePulled<L extends object>(
  draft: L,
  base: L | undefined,
  remote: L,
  fields: readonly (keyof L)[],
): { draft: L; conflicts: string[] } {
  const merged = { ...draft };
  const conflicts: string[] = [];
  for (const field of fields) {
    const local = draft[field];
    const theirs = remote[field];
    if (local === theirs) continue;
    const editedHere = base ? local !== base[field] : local !== "" && local !== undefined;
    const changedThere = base ? theirs !== base[field] : theirs !== "" && theirs !== undefined;
    if (!editedHere) merged[field] = theirs;
    else if (changedThere) conflicts.push(String(field));
  }
  return { draft: merged, conflicts };
}

export function createStoreHandlers(
  projects: ProjectAccess,
  seed: StoreSeed = {},
  now: () => number = Date.now,
  fileUrl?: FileUrl,
): { data: StoreData; handlers: FakeHandlers } {
  let next = 0;
  const newId = (prefix: string) => `${prefix}_${++next}`;
  const data: StoreData = {
    storeListings: [...(seed.storeListings ?? [])],
    playListings: [...(seed.playListings ?? [])],
    syncRuns: [...(seed.syncRuns ?? [])],
    artifacts: [],
    assets: [...(seed.assets ?? [])],
    pages: new Map(Object.entries(seed.pages ?? {})),
    designTargets: new Map(Object.entries(seed.designTargets ?? {})),
    workspaces: new Map(),
  };

  const requireProject = (args: Args) => {
    const id = String(args.projectId);
    const project = projects.get(id);
    if (!project) throw new Error("Project not found");
    return { id, project };
  };

  // Listing tables of both stores share their revision, pull and conflict rules.
  function listingTable<Row extends { projectId: string; locale: string; revision: number; conflictFields: string[]; remoteFingerprint?: string }, L extends { locale: string }>(
    rows: () => Row[],
    fields: readonly (keyof L)[],
    access: {
      draft(row: Row): L;
      setDraft(row: Row, draft: L): void;
      snapshot(row: Row): L | undefined;
      make(projectId: string, locale: string, draft: L): Row;
      applyRemote(row: Row, entry: Record<string, unknown>, listing: L): void;
    },
  ) {
    const find = (projectId: string, locale: string) => rows().find((r) => r.projectId === projectId && r.locale === locale);
    return {
      byProject: (args: Args) => rows().filter((r) => r.projectId === args.projectId),
      saveDraft: (args: Args) => {
        const { id } = requireProject(args);
        const locale = String(args.locale);
        const row = find(id, locale);
        const current = row?.revision ?? 0;
        if (current !== args.expectedRevision) {
          throw new Error(`REVISION_CONFLICT: The ${locale} listing changed elsewhere. Reload to see the latest version.`);
        }
        const draft = { ...(args.draft as L), locale };
        if (row) {
          access.setDraft(row, draft);
          row.revision += 1;
          return { revision: row.revision };
        }
        rows().push(access.make(id, locale, draft));
        return { revision: 1 };
      },
      applyPull: (args: Args) => {
        const { id } = requireProject(args);
        const conflicted: string[] = [];
        for (const entry of args.localizations as Record<string, unknown>[]) {
          const listing = entry.listing as L;
          let row = find(id, listing.locale);
          if (!row) {
            row = access.make(id, listing.locale, { ...listing });
            rows().push(row);
          } else {
            const merged = mergePulled(access.draft(row), access.snapshot(row), listing, fields);
            if (JSON.stringify(merged.draft) !== JSON.stringify(access.draft(row))) {
              access.setDraft(row, merged.draft);
              row.revision += 1;
            }
            row.conflictFields = merged.conflicts;
            if (merged.conflicts.length > 0) conflicted.push(listing.locale);
          }
          row.remoteFingerprint = String(args.fingerprint);
          access.applyRemote(row, entry, listing);
        }
        return { conflicted };
      },
      resolveConflict: (args: Args) => {
        const { id } = requireProject(args);
        const row = find(id, String(args.locale));
        if (!row) throw new Error("Listing not found");
        const field = String(args.field) as keyof L;
        const draft = { ...access.draft(row) };
        const remote = access.snapshot(row);
        if (args.resolution === "remote" && remote) draft[field] = remote[field];
        access.setDraft(row, draft);
        row.revision += 1;
        row.conflictFields = row.conflictFields.filter((f) => f !== field);
        return { draft };
      },
    };
  }

  const apple = listingTable<StoreListingRow, ListingLocale>(() => data.storeListings, APPLE_FIELDS, {
    draft: (row) => row.draftV2,
    setDraft: (row, draft) => (row.draftV2 = draft),
    snapshot: (row) => row.remoteSnapshotV2?.listing,
    make: (projectId, locale, draft) => ({
      _id: newId("listing"),
      projectId,
      locale,
      schemaVersion: 2,
      draftV2: draft,
      revision: 1,
      conflictFields: [],
    }),
    applyRemote: (row, entry, listing) => {
      row.remoteSnapshotV2 = { listing: { ...listing }, screenshots: (entry.screenshots as SnapshotScreenshot[] | undefined) ?? [] };
      if (typeof entry.appInfoLocalizationId === "string") row.ascAppInfoLocalizationId = entry.appInfoLocalizationId;
      if (typeof entry.versionLocalizationId === "string") row.ascVersionLocalizationId = entry.versionLocalizationId;
    },
  });

  const play = listingTable<PlayListingRow, PlayListingLocale>(() => data.playListings, PLAY_FIELDS, {
    draft: (row) => row.draft,
    setDraft: (row, draft) => (row.draft = draft),
    snapshot: (row) => row.remoteSnapshot?.listing,
    make: (projectId, locale, draft) => ({ _id: newId("play_listing"), projectId, locale, draft, revision: 1, conflictFields: [] }),
    applyRemote: (row, entry, listing) => {
      row.remoteSnapshot = { listing: { ...listing }, images: (entry.images as unknown[] | undefined) ?? [] };
    },
  });

  const findRun = (args: Args) => {
    const run = data.syncRuns.find((r) => r._id === args.syncRunId);
    if (!run) throw new Error("Sync run not found");
    return run;
  };
  const newestFirst = (runs: SyncRun[]) => [...runs].sort((a, b) => b.createdAt - a.createdAt || (a._id < b._id ? 1 : a._id > b._id ? -1 : 0));

  const registerAsset = (args: Args, fields: Record<string, unknown>) => {
    const { id } = requireProject(args);
    const _id = newId("asset");
    const { projectId: _ignored, ...rest } = args;
    void _ignored;
    data.assets.push({ ...rest, ...fields, _id, projectId: id, url: storedAt(fileUrl, args.objectKey, `${FAKE_STORAGE_ORIGIN}/${String(args.objectKey ?? _id)}`) });
    return _id;
  };

  const workspace = (projectId: string) => {
    let entry = data.workspaces.get(projectId);
    if (!entry) data.workspaces.set(projectId, (entry = { activeVersion: null }));
    return entry;
  };

  const handlers: FakeHandlers = {
    queries: {
      "storeListings:byProject": apple.byProject,
      "playListings:byProject": play.byProject,
      "syncRuns:history": (args) => newestFirst(data.syncRuns.filter((r) => r.projectId === args.projectId)),
      "syncRuns:latest": (args) =>
        newestFirst(data.syncRuns.filter((r) => r.projectId === args.projectId && r.kind === args.kind))[0] ?? null,
      "publishArtifacts:forRun": (args) => data.artifacts.filter((a) => a.syncRunId === args.syncRunId),
      "pages:list": (args) => data.pages.get(String(args.projectId)) ?? { pages: [], website: null, publicHost: null },
      "projectWorkspace:get": (args) => {
        const { id, project } = requireProject(args);
        return { projectId: id, locales: project.locales ?? [], activeVersion: workspace(id).activeVersion };
      },
      "designs:listTargets": (args) => data.designTargets.get(String(args.projectId)) ?? [],
      "assets:listEditorAssets": (args) => data.assets.filter((a) => a.projectId === args.projectId),
      "assets:playFeatureGraphics": (args) => {
        // The newest feature graphic of each language.
        const latest = new Map<string, EditorAsset>();
        for (const a of data.assets) {
          if (a.projectId === args.projectId && a.displayType === "PLAY_FEATURE_GRAPHIC" && a.locale) latest.set(a.locale, a);
        }
        return [...latest.values()].map((a) => ({
          locale: a.locale,
          url: a.url,
          fileName: a.fileName,
          width: a.width,
          height: a.height,
          origin: a.origin,
          fromStore: a.origin === "play",
        }));
      },
    },
    mutations: {
      "storeListings:saveDraft": apple.saveDraft,
      "storeListings:applyPull": apple.applyPull,
      "storeListings:resolveConflict": apple.resolveConflict,
      "playListings:saveDraft": play.saveDraft,
      "playListings:applyPull": play.applyPull,
      "playListings:resolveConflict": play.resolveConflict,
      "syncRuns:create": (args) => {
        const { id } = requireProject(args);
        const run: SyncRun = { _id: newId("run"), projectId: id, kind: String(args.kind), status: "queued", createdAt: now(), updatedAt: now() };
        if (args.provider !== undefined) run.provider = args.provider as SyncRun["provider"];
        if (args.remoteFingerprint !== undefined) run.remoteFingerprint = String(args.remoteFingerprint);
        data.syncRuns.push(run);
        return run._id;
      },
      "syncRuns:update": (args) => {
        const run = findRun(args);
        run.status = args.status as SyncRunStatus;
        run.updatedAt = Math.max(now(), run.updatedAt);
        for (const key of ["summary", "error", "nativeJobId"] as const) {
          if (args[key] !== undefined) run[key] = String(args[key]);
        }
        return null;
      },
      "publishArtifacts:register": (args) => {
        const run = findRun(args);
        const _id = newId("artifact");
        const url = storedAt(fileUrl, args.objectKey, `${FAKE_STORAGE_ORIGIN}/${encodeURIComponent(String(args.objectKey))}?signature=${_id}`);
        data.artifacts.push({ ...args, _id, syncRunId: run._id, objectKey: String(args.objectKey), url });
        return { url };
      },
      "publishArtifacts:removeForRun": (args) => {
        data.artifacts = data.artifacts.filter((a) => a.syncRunId !== args.syncRunId);
        return null;
      },
      "projects:bindAsc": (args) => {
        const { id } = requireProject(args);
        projects.patch(id, {
          ascAppId: args.appId,
          ascAppName: args.appName,
          ascBundleId: args.bundleId,
          ascPlatform: args.platform,
          ascVersionId: args.versionId,
          ascVersionString: args.versionString,
        });
        return null;
      },
      "projects:bindPlay": (args) => {
        const { id } = requireProject(args);
        const { projectId: _p, ...fields } = args;
        void _p;
        projects.patch(id, fields);
        return null;
      },
      "projects:setScreenshotLocales": (args) => {
        projects.patch(requireProject(args).id, { screenshotLocales: args.locales });
        return null;
      },
      "projects:setPlayConsoleLink": (args) => {
        projects.patch(requireProject(args).id, { playDeveloperId: args.developerId, playConsoleAppId: args.appId });
        return null;
      },
      "projectWorkspace:addLocale": (args) => {
        const { id, project } = requireProject(args);
        const locales = (project.locales as string[] | undefined) ?? [];
        if (!locales.includes(String(args.locale))) projects.patch(id, { locales: [...locales, String(args.locale)] });
        return null;
      },
      "projectWorkspace:setActiveVersion": (args) => {
        const { id } = requireProject(args);
        const { projectId: _p, ...version } = args;
        void _p;
        workspace(id).activeVersion = version as unknown as ActiveVersion;
        projects.patch(id, { ascVersionId: args.remoteVersionId, ascVersionString: args.versionString });
        return null;
      },
      "designs:removeTarget": (args) => {
        const id = String(args.projectId);
        data.designTargets.set(id, (data.designTargets.get(id) ?? []).filter((t) => t.target !== args.target));
        return null;
      },
      "assets:register": (args) => registerAsset(args, {}),
      "assets:replaceFile": (args) => {
        const asset = data.assets.find((a) => a._id === args.assetId && a.projectId === args.projectId);
        if (!asset) throw new Error("Asset not found");
        const { assetId: _asset, projectId: _project, ...file } = args;
        void _asset;
        void _project;
        Object.assign(asset, file, { url: storedAt(fileUrl, args.objectKey, `${FAKE_STORAGE_ORIGIN}/${String(args.objectKey)}`) });
        return null;
      },
      "assets:remove": (args) => {
        const before = data.assets.length;
        data.assets = data.assets.filter((a) => !(a._id === args.assetId && a.projectId === args.projectId));
        if (data.assets.length === before) throw new Error("Asset not found");
        return null;
      },
      "assets:registerAscScreenshot": (args) => registerAsset(args, { kind: "screenshot", origin: "asc" }),
      "assets:registerPlayImage": (args) => registerAsset(args, { origin: "play" }),
      "assets:pruneStaleStoreMirrors": (args) => {
        const scopes = new Set((args.scopes as { locale: string; displayType: string }[]).map((s) => `${s.locale}/${s.displayType}`));
        const pulledAt = Number(args.pulledAt);
        data.assets = data.assets.filter(
          (a) =>
            a.projectId !== args.projectId ||
            a.origin !== args.origin ||
            !scopes.has(`${String(a.locale)}/${String(a.displayType)}`) ||
            Number(a.remoteLastSeenAt ?? 0) >= pulledAt,
        );
        return null;
      },
    },
    actions: {
      "ai/storeCopy:generateApple": (args) => sampleAppleCopy(String(args.locale), requireProject(args).project),
      // Each language gets back what it was sent: the listing's fields and the designer's screenshot texts.
      "ai/translate:translateListing": (args) => ({
        results: (args.targetLocales as string[]).map((locale) => ({
          locale,
          fields: args.fields ?? {},
          ...(Array.isArray(args.screenshotTexts) ? { screenshotTexts: args.screenshotTexts } : {}),
        })),
        failed: [],
      }),
    },
  };
  return { data, handlers };
}

/** What the demonstration's AI answers: texts within Apple's limits, built from the project. */
function sampleAppleCopy(locale: string, project: Record<string, unknown>) {
  const name = String(project.name ?? "My app").slice(0, 30).padEnd(2, ".");
  return {
    locale,
    name,
    subtitle: "Made for every day",
    promotionalText: `${name} is ready for you.`.slice(0, 170),
    description: `${name} helps you get more done each day, with a calm design and thoughtful details.`,
    keywords: "productivity,daily,planner",
    screenshotHeadlines: ["Plan your day", "Stay on track"],
  };
}
