// In-memory design, artboard, shelf, asset and media-upload rows for the fake backend:
// handlers by wire name, with the revision checks of the hosted backend.
import type { Args } from "./client";
import type { FakeHandlers } from "./fakeBackend";
import { storedAt, type FileUrl } from "./objectStorage";

interface DesignRowData {
  _id: string;
  schemaVersion: number;
  documentId?: string;
  projectId: string;
  locale: string;
  target: string;
  theme?: unknown;
  name: string;
}

interface ArtboardRowData {
  _id: string;
  designId: string;
  documentId: string;
  revision: number;
  /** When the artboard was made or last changed: the Stores view compares it with the last publish. */
  updatedAt: number;
  document: { id: string } & Record<string, unknown>;
}

interface AssetRow {
  _id: string;
  projectId: string;
  url: string;
  [field: string]: unknown;
}

interface MediaUpload {
  id: string;
  partSize: number;
  size: number;
  fileName: string;
  mimeType: string;
  checksum: string;
  received: Set<number>;
}

export interface CreativeStore {
  designs: Map<string, DesignRowData>;
  /** Designs moved to the deleted list, with the time they left. */
  deleted: Map<string, { design: DesignRowData; rows: ArtboardRowData[]; deletedAt: number }>;
  /** Videos with a scene from a design, by "<projectId>/<target>". */
  videoUses: Map<string, number>;
  /** The project's cover asset, by project id. */
  covers: Map<string, string | null>;
  /** Image-edit and AI Enhance jobs finish at once with the picture `editedPicture` answers. */
  imageJobs: { id: string; projectId: string; kind: string; target: string; status: string; outputs: { url: string }[]; seen: boolean; applied: boolean }[];
  /** Finished AI Enhance runs; listed as unapplied until marked applied. */
  enhanceJobs: {
    jobId: string;
    projectId: string;
    url: string;
    target: { artboardId: string; name: string; width: number; height: number; revision: number };
    textMode: string;
    protectAppScreen: boolean;
    applied: boolean;
    /** The request that started it, when it was started here. */
    request?: Record<string, unknown>;
  }[];
  /** Artboard rows in display order per design. */
  artboards: Map<string, ArtboardRowData[]>;
  shelves: Map<string, { _id: string; document: unknown; revision: number }>;
  assets: Map<string, AssetRow>;
  uploads: Map<string, MediaUpload>;
  /** The latest calls by wire name (at least `CALL_LOG_KEPT`), with their arguments. */
  log: { name: string; args: Args }[];
  /** Marks a part of a media upload as held (it is then listed without a URL). */
  holdPart(uploadId: string, number: number): void;
}

const DELETED_KEPT_MS = 30 * 86_400_000;
/**
 * How many of the latest calls the log keeps at least. The window runs on this store for a whole
 * session, and a call's arguments can be a whole design: an unbounded log held every one.
 */
export const CALL_LOG_KEPT = 500;

export function createCreativeStore(
  options: { partSize?: number; now?: () => number; editedPicture?: (width: number, height: number) => string; fileUrl?: FileUrl } = {},
): { store: CreativeStore; handlers: FakeHandlers } {
  const now = options.now ?? Date.now;
  let next = 0;
  const newId = (prefix: string) => `${prefix}_${++next}`;
  const store: CreativeStore = {
    designs: new Map(),
    deleted: new Map(),
    videoUses: new Map(),
    covers: new Map(),
    imageJobs: [],
    enhanceJobs: [],
    artboards: new Map(),
    shelves: new Map(),
    assets: new Map(),
    uploads: new Map(),
    log: [],
    holdPart(uploadId, number) {
      store.uploads.get(uploadId)?.received.add(number);
    },
  };
  const logged =
    <T>(name: string, handler: (args: Args) => T) =>
    (args: Args): T => {
      if (store.log.push({ name, args }) > 2 * CALL_LOG_KEPT) store.log.splice(0, store.log.length - CALL_LOG_KEPT);
      return handler(args);
    };

  const rowsOf = (designId: string) => store.artboards.get(designId) ?? [];
  const designFor = (projectId: unknown, target: unknown) =>
    [...store.designs.values()].find((d) => d.projectId === projectId && d.target === target);
  const findArtboardRow = (rowId: unknown) => {
    for (const rows of store.artboards.values()) {
      const row = rows.find((r) => r._id === rowId);
      if (row) return row;
    }
    return undefined;
  };

  const getBase = (args: Args) => {
    const design = designFor(args.projectId, args.target);
    if (!design) return null;
    return { design, artboards: rowsOf(design._id).map(({ _id, revision, document }) => ({ _id, revision, document })) };
  };

  const moveToDeleted = (design: DesignRowData) => {
    store.deleted.set(design._id, { design, rows: rowsOf(design._id), deletedAt: now() });
    store.designs.delete(design._id);
    store.artboards.delete(design._id);
  };

  const removeTarget = (args: Args) => {
    const gone = [...store.designs.values()].filter((d) => d.projectId === args.projectId && d.target === args.target);
    gone.forEach(moveToDeleted);
    return { designIds: gone.map((d) => d._id) };
  };

  /** Brings deleted designs back; a live design of the same target and language is deleted in its place. */
  const restoreDesigns = (args: Args) => {
    for (const id of args.designIds as string[]) {
      const entry = store.deleted.get(id);
      if (!entry || entry.design.projectId !== args.projectId) throw new Error("Design not found");
      for (const live of [...store.designs.values()]) {
        if (live.projectId === entry.design.projectId && live.target === entry.design.target && live.locale === entry.design.locale) moveToDeleted(live);
      }
      store.deleted.delete(id);
      store.designs.set(id, entry.design);
      store.artboards.set(id, entry.rows);
    }
    return null;
  };

  const listDeleted = (args: Args) =>
    [...store.deleted.values()]
      .filter((e) => e.design.projectId === args.projectId && Number(args.now) - e.deletedAt < DELETED_KEPT_MS)
      .sort((a, b) => b.deletedAt - a.deletedAt)
      .map((e) => ({ designId: e.design._id, target: e.design.target, locale: e.design.locale, deletedAt: e.deletedAt }));

  const create = (args: Args) => {
    const doc = args.document as { id: string; projectId: string; locale: string; target: string; theme?: unknown; schemaVersion: number; artboards: ArtboardRowData["document"][] };
    const replaced: string[] = [];
    if (args.replaceSameLocale) {
      for (const d of [...store.designs.values()]) {
        if (d.projectId === doc.projectId && d.target === doc.target && d.locale === doc.locale) {
          moveToDeleted(d);
          replaced.push(d._id);
        }
      }
    }
    const designId = newId("design");
    store.designs.set(designId, {
      _id: designId,
      schemaVersion: doc.schemaVersion,
      ...(doc.id !== designId ? { documentId: doc.id } : {}),
      projectId: String(args.projectId),
      locale: doc.locale,
      target: doc.target,
      ...(doc.theme ? { theme: doc.theme } : {}),
      name: String(args.name),
    });
    const rows = doc.artboards.map((document) => ({ _id: newId("artboard"), designId, documentId: document.id, revision: 1, updatedAt: now(), document }));
    store.artboards.set(designId, rows);
    return {
      designId,
      artboards: rows.map((r) => ({ documentId: r.documentId, artboardId: r._id, revision: r.revision })),
      ...(args.replaceSameLocale ? { replacedDesignIds: replaced } : {}),
    };
  };

  /** Creates the target's design unless the project already has one for it. */
  const ensure = (args: Args) => {
    const doc = args.document as { target: string };
    const existing = designFor(args.projectId, doc.target);
    return existing ? { designId: existing._id, created: false } : { ...create({ ...args, replaceSameLocale: false }), created: true };
  };

  const saveArtboard = (args: Args) => {
    const row = findArtboardRow(args.artboardId);
    if (!row) throw new Error("Artboard not found");
    if (row.revision !== args.expectedRevision) throw new Error(`REVISION_CONFLICT: artboard ${row._id} is at revision ${row.revision}`);
    row.revision += 1;
    row.updatedAt = now();
    row.document = args.document as ArtboardRowData["document"];
    return { revision: row.revision };
  };

  const saveShelf = (args: Args) => {
    const key = String(args.projectId);
    const shelf = store.shelves.get(key);
    const current = shelf?.revision ?? 0;
    if (current !== args.expectedRevision) throw new Error(`REVISION_CONFLICT: shelf is at revision ${current}`);
    const saved = { _id: shelf?._id ?? newId("shelf"), document: args.document, revision: current + 1 };
    store.shelves.set(key, saved);
    return { shelfId: saved._id, revision: saved.revision };
  };

  const createArtboard = (args: Args) => {
    const designId = String(args.designId);
    if (!store.designs.has(designId)) throw new Error("Design not found");
    const rows = [...rowsOf(designId)];
    const document = args.document as ArtboardRowData["document"];
    const row = { _id: newId("artboard"), designId, documentId: document.id, revision: 1, updatedAt: now(), document };
    rows.splice(Math.min(Number(args.order), rows.length), 0, row);
    store.artboards.set(designId, rows);
    return { artboardId: row._id, revision: row.revision };
  };

  const removeArtboard = (args: Args) => {
    const row = findArtboardRow(args.artboardId);
    if (!row) throw new Error("Artboard not found");
    if (row.revision !== args.expectedRevision) throw new Error(`REVISION_CONFLICT: artboard ${row._id} is at revision ${row.revision}`);
    store.artboards.set(row.designId, rowsOf(row.designId).filter((r) => r !== row));
    return null;
  };

  const reorderArtboards = (args: Args) => {
    const designId = String(args.designId);
    const rows = rowsOf(designId);
    const ids = args.artboardIds as string[];
    if (ids.length !== rows.length || ids.some((id) => !rows.some((r) => r._id === id))) throw new Error("The order must name every artboard of the design");
    store.artboards.set(designId, ids.map((id) => rows.find((r) => r._id === id)!));
    return null;
  };

  const commit = (args: Args) => {
    const designId = String(args.designId);
    const design = store.designs.get(designId);
    if (!design) throw new Error("Design not found");
    const rows = [...rowsOf(designId)];
    const changes = args.artboards as { id: string; expectedRevision?: number | null; document?: ArtboardRowData["document"] | null }[];
    // Check every revision first so that a conflict changes nothing; a new artboard expects none.
    for (const change of changes) {
      const row = rows.find((r) => r.documentId === change.id);
      if (change.expectedRevision == null) continue;
      if (!row) throw new Error("Artboard not found");
      if (row.revision !== change.expectedRevision) throw new Error(`REVISION_CONFLICT: artboard ${change.id}`);
    }
    const shelfChange = args.shelf as { expectedRevision: number; document: unknown } | undefined;
    const shelf = store.shelves.get(design.projectId);
    if (shelfChange && (shelf?.revision ?? 0) !== shelfChange.expectedRevision) throw new Error("REVISION_CONFLICT: shelf");
    const revisions: Record<string, number> = {};
    for (const change of changes) {
      const at = rows.findIndex((r) => r.documentId === change.id);
      if (!change.document) {
        if (at >= 0) rows.splice(at, 1);
        continue;
      }
      if (at >= 0) {
        rows[at] = { ...rows[at]!, revision: rows[at]!.revision + 1, updatedAt: now(), document: change.document };
        revisions[change.id] = rows[at]!.revision;
      } else {
        rows.push({ _id: newId("artboard"), designId, documentId: change.id, revision: 1, updatedAt: now(), document: change.document });
        revisions[change.id] = 1;
      }
    }
    const order = (args.order as string[] | undefined) ?? rows.map((r) => r.documentId);
    store.artboards.set(designId, order.map((id) => rows.find((r) => r.documentId === id)).filter((r): r is ArtboardRowData => !!r));
    if (args.theme) design.theme = args.theme;
    let shelfRevision: number | undefined;
    if (shelfChange) shelfRevision = saveShelf({ projectId: design.projectId, expectedRevision: shelfChange.expectedRevision, document: shelfChange.document }).revision;
    return { revisions, ...(shelfRevision !== undefined ? { shelfRevision } : {}) };
  };

  const register = (args: Args) => {
    const id = newId("asset");
    store.assets.set(id, { ...args, _id: id, projectId: String(args.projectId), url: storedAt(options.fileUrl, args.objectKey, `https://assets.example/${id}/${String(args.fileName ?? "file")}`) });
    return id;
  };

  const startMediaUpload = (args: Args) => {
    const id = newId("upload");
    const partSize = options.partSize ?? 10 * 1024 * 1024;
    store.uploads.set(id, {
      id,
      partSize,
      size: Number(args.size),
      fileName: String(args.fileName),
      mimeType: String(args.mimeType),
      checksum: String(args.checksum),
      received: new Set(),
    });
    return { id, partSize };
  };

  const uploadOf = (args: Args) => {
    const upload = store.uploads.get(String(args.id));
    if (!upload) throw new Error("Upload not found");
    return upload;
  };

  const handlers: FakeHandlers = {
    queries: {
      "designs:getBase": logged("designs:getBase", getBase),
      "shelves:get": logged("shelves:get", (args) => {
        const shelf = store.shelves.get(String(args.projectId));
        return shelf ? { shelfId: shelf._id, document: shelf.document, revision: shelf.revision } : null;
      }),
      "assets:listEditorAssets": logged("assets:listEditorAssets", (args) =>
        [...store.assets.values()]
          .filter((a) => a.projectId === args.projectId && !(args.uploadedOnly && (a.origin === "asc" || a.origin === "play")))
          .map((a) => ({ assetId: a._id, ...a })),
      ),
      "assets:hasStoreImages": logged("assets:hasStoreImages", (args) =>
        [...store.assets.values()].some((a) => a.projectId === args.projectId && (a.origin === "asc" || a.origin === "play")),
      ),
      "assetUsage:byProject": logged("assetUsage:byProject", () => []),
      "assets:listScreenshots": logged("assets:listScreenshots", (args) =>
        [...store.assets.values()]
          .filter((a) => a.projectId === args.projectId && a.kind === "screenshot")
          .map(({ _id, ...rest }) => ({ ...rest, assetId: _id })),
      ),
      "designs:listDeleted": logged("designs:listDeleted", listDeleted),
      "designs:listDesignedTargets": logged("designs:listDesignedTargets", (args) =>
        // The designer reads a design's target as targetId, the video editor's picker as target with its designId.
        [...store.designs.values()]
          .filter((d) => d.projectId === args.projectId)
          .map((d) => ({ designId: d._id, target: d.target, targetId: d.target, locale: d.locale })),
      ),
      "designs:videosUsingTarget": logged("designs:videosUsingTarget", (args) => store.videoUses.get(`${String(args.projectId)}/${String(args.target)}`) ?? 0),
      "ai/screenshots:unappliedEnhanceJobs": logged("ai/screenshots:unappliedEnhanceJobs", (args) =>
        store.enhanceJobs.filter((j) => j.projectId === args.projectId && !j.applied).map(({ projectId: _p, applied: _a, request: _r, ...job }) => job),
      ),
      "ai/screenshots:enhanceJob": logged("ai/screenshots:enhanceJob", (args) => {
        const job = store.enhanceJobs.find((j) => j.jobId === args.jobId);
        return job ? { status: "complete", url: job.url } : null;
      }),
      "ai/imageJobs:forProject": logged("ai/imageJobs:forProject", (args) => store.imageJobs.filter((j) => j.projectId === args.projectId)),
      "projects:coverAsset": logged("projects:coverAsset", (args) => store.covers.get(String(args.projectId)) ?? null),
      "assets:getUrl": logged("assets:getUrl", (args) => store.assets.get(String(args.assetId))?.url ?? null),
      "assets:getUrls": logged("assets:getUrls", (args) =>
        Object.fromEntries((args.assetIds as string[]).map((id) => [id, store.assets.get(id)?.url ?? null])),
      ),
    },
    mutations: {
      "designs:create": logged("designs:create", create),
      "designs:commit": logged("designs:commit", commit),
      "designs:ensure": logged("designs:ensure", ensure),
      "designs:removeTarget": logged("designs:removeTarget", removeTarget),
      "designs:restoreDesigns": logged("designs:restoreDesigns", restoreDesigns),
      "ai/imageJobs:startImageEdit": logged("ai/imageJobs:startImageEdit", (args) => {
        const [width, height] = String(args.size).split("x").map(Number) as [number, number];
        const url = options.editedPicture?.(width, height) ?? `https://images.example/edit-${store.imageJobs.length + 1}.png`;
        store.imageJobs.push({ id: newId("job"), projectId: String(args.projectId), kind: "image_edit", target: String(args.target), status: "complete", outputs: [{ url }], seen: false, applied: false });
        return null;
      }),
      "ai/screenshots:startEnhance": logged("ai/screenshots:startEnhance", (args) => {
        const request = args.request as Record<string, unknown>;
        const [width, height] = String(request.size).split("x").map(Number) as [number, number];
        const jobId = newId("enhance");
        const url = options.editedPicture?.(width, height) ?? `https://images.example/enhance-${store.enhanceJobs.length + 1}.png`;
        const target = args.target as CreativeStore["enhanceJobs"][number]["target"];
        store.enhanceJobs.push({ jobId, projectId: String(args.projectId), url, target, textMode: String(request.textMode), protectAppScreen: Boolean(request.protectAppScreen), applied: false, request });
        return jobId;
      }),
      "ai/imageJobs:markSeen": logged("ai/imageJobs:markSeen", (args) => {
        for (const job of store.imageJobs) if ((args.jobIds as string[]).includes(job.id)) job.seen = true;
        return null;
      }),
      "ai/imageJobs:markApplied": logged("ai/imageJobs:markApplied", (args) => {
        for (const job of store.imageJobs) if ((args.jobIds as string[]).includes(job.id)) job.applied = true;
        for (const job of store.enhanceJobs) if ((args.jobIds as string[]).includes(job.jobId)) job.applied = true;
        return null;
      }),
      "projects:setCoverAsset": logged("projects:setCoverAsset", (args) => {
        store.covers.set(String(args.projectId), (args.assetId as string | null) ?? null);
        return null;
      }),
      "artboards:save": logged("artboards:save", saveArtboard),
      "artboards:create": logged("artboards:create", createArtboard),
      "artboards:remove": logged("artboards:remove", removeArtboard),
      "artboards:reorder": logged("artboards:reorder", reorderArtboards),
      "shelves:save": logged("shelves:save", saveShelf),
      "assets:register": logged("assets:register", register),
      "assets:copyFromStore": logged("assets:copyFromStore", (args) => {
        const source = store.assets.get(String(args.assetId));
        if (!source) throw new Error("Asset not found");
        const id = newId("asset");
        const { origin: _origin, ...rest } = source;
        void _origin;
        store.assets.set(id, { ...rest, _id: id });
        return id;
      }),
      "assets:replaceFile": logged("assets:replaceFile", (args) => {
        const asset = store.assets.get(String(args.assetId));
        if (!asset) throw new Error("Asset not found");
        const { assetId: _asset, projectId: _project, ...file } = args;
        void _asset;
        void _project;
        const { missing: _missing, ...kept } = asset as AssetRow & { missing?: boolean };
        void _missing;
        store.assets.set(asset._id, { ...kept, ...file, url: storedAt(options.fileUrl, args.objectKey, `https://assets.example/${asset._id}/${String(args.fileName ?? "file")}`) });
        return null;
      }),
      "assets:remove": logged("assets:remove", (args) => {
        store.assets.delete(String(args.assetId));
        return null;
      }),
    },
    actions: {
      "r2:startMediaUpload": logged("r2:startMediaUpload", startMediaUpload),
      "r2:mediaUploadParts": logged("r2:mediaUploadParts", (args) => {
        const upload = uploadOf(args);
        const count = Math.max(1, Math.ceil(upload.size / upload.partSize));
        return Array.from({ length: count }, (_, i) => {
          const number = i + 1;
          return upload.received.has(number) ? { number } : { number, url: `https://media.example/${upload.id}/${number}` };
        });
      }),
      "r2:finishMediaUpload": logged("r2:finishMediaUpload", (args) => {
        const upload = uploadOf(args);
        return { objectKey: `media/${upload.id}`, size: upload.size, mimeType: upload.mimeType, checksum: upload.checksum };
      }),
    },
  };
  return { store, handlers };
}
