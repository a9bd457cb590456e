import type { Args } from "./client";
import type { ProjectRecord } from "./demoBackend";
import { createCreativeStore } from "./fakeCreative";
import { paginate, type FakeHandlers } from "./fakeBackend";

type Store = "apple" | "google_play";

interface ListingRow {
  locale: string;
  revision: number;
  draft?: Record<string, unknown>;
  draftV2?: Record<string, unknown>;
}

/** The store views' functions the agent functions read and write listings and designs through. */
export type StoreFunctions = Pick<FakeHandlers, "queries" | "mutations">;

/** The records of the media library the agents' video and media functions read. */
export interface MediaRecords {
  /** The saved videos by id. */
  videos: ReadonlyMap<string, { _id: string; projectId: string }>;
  /** The project's editor assets as the editors list them. */
  editorAssets(args: Args): unknown[];
}

interface MediaItem {
  _id?: string;
  assetId?: string;
  kind?: string;
  fileName?: string;
  [field: string]: unknown;
}

/**
 * The agent tools' project functions over the in-memory records: authorisation, the project
 * list, a project with its brief, the listing drafts of both stores (kept by the store views'
 * tables) and the design snapshot. `userId` is the signed-in user the answers name.
 */
export function mcpHandlers(
  projects: () => ProjectRecord[],
  setProjects: (list: ProjectRecord[]) => void,
  userId: () => string,
  stores: StoreFunctions = {},
  media: MediaRecords = { videos: new Map(), editorAssets: () => [] },
): FakeHandlers {
  const uploads = createCreativeStore().handlers.actions!;
  const browseMedia = (args: Args) => {
    const search = String(args.search ?? "").toLowerCase();
    const items = (media.editorAssets(args) as MediaItem[])
      .map((item) => ({ ...item, _id: String(item.assetId ?? item._id), kind: item.kind === "video" || item.kind === "audio" ? item.kind : "image" }))
      .filter((item) => (args.kind === undefined || item.kind === args.kind) && String(item.fileName ?? "").toLowerCase().includes(search));
    return paginate(items, args);
  };
  const find = (args: Args) => {
    const project = projects().find((p) => p._id === args.projectId);
    if (!project) throw new Error("Project not found");
    return project;
  };
  const table = (store: Store) => (store === "apple" ? "storeListings" : "playListings");
  const rows = (store: Store, projectId: unknown) => (stores.queries?.[`${table(store)}:byProject`]?.({ projectId }) as ListingRow[] | undefined) ?? [];
  const listingOf = (store: Store, row: ListingRow) => ({ locale: row.locale, draft: (store === "apple" ? row.draftV2 : row.draft) ?? {}, revision: row.revision });
  const listings = (projectId: unknown) => ({
    apple: rows("apple", projectId).map((row) => listingOf("apple", row)),
    google_play: rows("google_play", projectId).map((row) => listingOf("google_play", row)),
  });
  /** Saves a draft through the store's table, which checks the revision (0: a new listing). */
  const saveDraft = (args: Args, draft: Record<string, unknown>) => {
    const save = stores.mutations?.[`${table(args.store as Store)}:saveDraft`];
    if (!save) throw new Error("Listings are not kept here");
    const locale = String(args.locale);
    return save({ projectId: args.projectId, locale, expectedRevision: args.expectedRevision, draft: { ...draft, locale } }) as { revision: number };
  };
  const currentDraft = (args: Args) => {
    const row = rows(args.store as Store, args.projectId).find((r) => r.locale === args.locale);
    return row ? listingOf(args.store as Store, row).draft : { locale: String(args.locale) };
  };
  return {
    queries: {
      "mcp:authorize": (args) => (find(args), { userId: userId() }),
      "mcp:listProjects": () => ({ userId: userId(), projects: projects().map((p) => ({ id: p._id, name: p.name, locales: p.locales })) }),
      "mcp:getProject": (args) => find(args),
      "mcp:listings": (args) => (find(args), listings(args.projectId)),
      "mcp:designSnapshot": (args) => (find(args), stores.queries?.["designs:listTargets"]?.({ projectId: args.projectId }) ?? []),
      "creatives:list": (args) => [...media.videos.values()].filter((video) => video.projectId === args.projectId),
      "creatives:browseMedia": browseMedia,
    },
    mutations: {
      "mcp:patchListing": (args) => {
        const project = find(args);
        const locale = String(args.locale);
        const before = currentDraft(args);
        if (args.expectedRevision === 0 && !project.locales.includes(locale)) throw new Error("INVALID_INPUT:Add the listing language to the project first");
        const after = { ...before, ...(args.fields as Record<string, unknown>), locale };
        const { revision } = saveDraft(args, after);
        return { before, after, revision, store: args.store, locale };
      },
      "mcp:restoreListing": (args) => (find(args), saveDraft(args, args.fields as Record<string, unknown>)),
      "mcp:updateBrief": (args) => {
        const project = find(args);
        if (JSON.stringify(project.brief ?? null) !== JSON.stringify(args.expectedBrief ?? null)) throw new Error("REVISION_CONFLICT:The brief changed");
        const brief = (args.brief ?? null) as { summary?: string } | null;
        const description = typeof args.description === "string" ? args.description : (brief?.summary ?? "");
        setProjects(projects().map((p) => (p === project ? { ...p, brief, description, updatedAt: Date.now() } : p)));
        return null;
      },
    },
    actions: {
      "r2:startMediaUpload": (args) => (find(args), uploads["r2:startMediaUpload"]!(args)),
      "r2:mediaUploadParts": uploads["r2:mediaUploadParts"]!,
      "r2:finishMediaUpload": uploads["r2:finishMediaUpload"]!,
    },
  };
}
