// In-memory 3D scene library and editor assets for the fake and demonstration backends:
// handlers by wire name with the hosted backend's revision check.
import type { Args } from "./client";
import { paginate, type FakeHandlers } from "./fakeBackend";
import { storedAt, type FileUrl } from "./objectStorage";

export interface SceneRow {
  _id: string;
  projectId: string;
  name: string;
  revision: number;
  document: unknown;
  archived: boolean;
  previewUrl?: string;
  updatedAt: number;
  legacySourceId?: string;
}

export interface EditorAssetRow {
  _id: string;
  projectId: string;
  kind: string;
  url: string;
  [field: string]: unknown;
}

export interface SceneStore {
  scenes: Map<string, SceneRow>;
  assets: Map<string, EditorAssetRow>;
  renders: Args[];
}

const ONE_PIXEL_PNG = "iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAQAAAC1HAwCAAAAC0lEQVR42mNkYAAAAAYAAjCB0C8AAAAASUVORK5CYII=";

export function createSceneStore(now: () => number = () => Date.now(), fileUrl?: FileUrl): { store: SceneStore; handlers: FakeHandlers } {
  let next = 0;
  const newId = (prefix: string) => `${prefix}_${++next}`;
  const store: SceneStore = { scenes: new Map(), assets: new Map(), renders: [] };

  const sceneOf = (args: Args) => {
    const row = store.scenes.get(String(args.sceneId));
    if (!row) throw new Error("Scene not found");
    return row;
  };
  const add = (projectId: unknown, name: unknown, document: unknown, extra: Partial<SceneRow> = {}) => {
    const row: SceneRow = { _id: newId("scene"), projectId: String(projectId), name: String(name), revision: 1, document, archived: false, updatedAt: now(), ...extra };
    store.scenes.set(row._id, row);
    return row._id;
  };
  const setArchived = (archived: boolean) => (args: Args) => {
    const row = sceneOf(args);
    row.archived = archived;
    row.updatedAt = now();
    return null;
  };

  const handlers: FakeHandlers = {
    queries: {
      "threeScenes:list": (args) =>
        paginate(
          [...store.scenes.values()]
            .filter((s) => s.projectId === args.projectId && s.archived === Boolean(args.archived))
            .sort((a, b) => b.updatedAt - a.updatedAt)
            .map((s) => ({ _id: s._id, name: s.name, revision: s.revision, document: s.document, updatedAt: s.updatedAt, ...(s.previewUrl ? { previewUrl: s.previewUrl } : {}) })),
          args,
        ),
      "threeScenes:get": (args) => {
        const row = store.scenes.get(String(args.sceneId));
        return row ? { _id: row._id, name: row.name, revision: row.revision, document: row.document } : null;
      },
      "assets:listEditorAssets": (args) => [...store.assets.values()].filter((a) => a.projectId === args.projectId).map(({ _id, ...rest }) => ({ ...rest, assetId: _id })),
    },
    mutations: {
      "threeScenes:create": (args) => add(args.projectId, args.name, args.document),
      "threeScenes:importLegacy": (args) => {
        const known = [...store.scenes.values()].some((s) => s.projectId === args.projectId && s.legacySourceId === args.legacySourceId);
        if (!known) add(args.projectId, args.name, args.document, { legacySourceId: String(args.legacySourceId) });
        return null;
      },
      "threeScenes:update": (args) => {
        const row = sceneOf(args);
        if (row.revision !== args.expectedRevision) throw new Error(`REVISION_CONFLICT: scene ${row._id} is at revision ${row.revision}`);
        row.revision += 1;
        row.name = String(args.name);
        row.document = args.document;
        row.updatedAt = now();
        return { revision: row.revision };
      },
      "threeScenes:duplicate": (args) => {
        const row = sceneOf(args);
        return add(row.projectId, args.name ?? `${row.name} copy`, args.document ?? structuredClone(row.document));
      },
      "threeScenes:archive": setArchived(true),
      "threeScenes:restore": setArchived(false),
      "threeScenes:deleteArchived": (args) => {
        for (const row of [...store.scenes.values()]) if (row.projectId === args.projectId && row.archived) store.scenes.delete(row._id);
        return null;
      },
      "threeScenes:registerRender": (args) => {
        const row = sceneOf(args);
        store.renders.push(args);
        const id = newId("asset");
        // The bytes stay with the page; the address is a valid picture (one transparent pixel).
        const address = (fileName: unknown) => `data:image/png;name=${encodeURIComponent(String(fileName))};base64,${ONE_PIXEL_PNG}`;
        const url = address(args.fileName);
        const overlay = args.screenOverlayObjectKey ? { screenOverlayUrl: address(args.screenOverlayFileName) } : {};
        store.assets.set(id, { _id: id, projectId: row.projectId, kind: "render", url, fileName: args.fileName, width: args.width, height: args.height, sourceThreeSceneId: row._id, ...overlay });
        row.previewUrl = url;
        return null;
      },
      "assets:register": (args) => {
        const id = newId("asset");
        store.assets.set(id, { ...args, _id: id, projectId: String(args.projectId), kind: String(args.kind), url: storedAt(fileUrl, args.objectKey, `https://assets.example/${id}/${String(args.fileName ?? "file")}`) });
        return id;
      },
    },
  };
  return { store, handlers };
}
