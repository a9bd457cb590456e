// The project's 3D tab: the scene library, the editor of one open scene, saving and renders.
import { useCallback, useEffect, useMemo, useRef, useState, useSyncExternalStore } from "react";
import { useBackend, usePaginatedQuery, useQuery } from "../backend/hooks";
import { firstFailure, useQueryState } from "../backend/queryState";
import { Button, confirmDialog, Dialog, FailedPanel, promptDialog, SegmentedControl, Tooltip } from "../kit";
import { findTarget, DESIGN_TARGETS } from "../shared/design/targets";
import type { Scene3dV1 } from "../shared/design/schema";
import { failureMessage } from "../errors/failure";
import { useUnsavedWork } from "../shared/ui/unsavedWork";
import { selectActiveProject, useUiStore, type UiProject } from "../store/uiStore";
import { storedFileFields, uploadToStorage } from "../uploads/r2Uploads";
import { renderScene } from "./renderFlow";
import { convertV1Scene, devicePresetForTarget, repairScene, SCENE_TEMPLATES, sceneTemplate, templateScene, type SceneDocument, type SceneTemplate } from "./sceneDocument";
import { SceneSession } from "./session";
import { Studio3dEditor, type StudioRenderer, type UploadedAsset } from "./Studio3dEditor";
import type { EditorAsset } from "./Studio3dInspector";
import { measureUpload, measureWithImageElement, uploadTypeProblem } from "../shared/media/uploadRules";
import { holdMemoryRelease } from "../native/pageMemory";
import "./studio3d.css";

interface LibraryEntry {
  _id: string;
  name: string;
  revision: number;
  document: unknown;
  previewUrl?: string;
  updatedAt: number;
}

const TEMPLATES: Record<SceneTemplate, [string, string]> = {
  blank: ["Blank", "Empty scene with soft light."],
  "studio-iphone": ["Studio iPhone", "Portrait product setup."],
  "floating-device": ["Floating Device", "Tilted device on an Aurora background."],
  "reflective-product": ["Reflective Product", "Dark product shot on a reflective floor."],
};

export const DAMAGED_SCENE = "This scene uses an unsupported or damaged 3D document.";
export const openSceneKey = (projectId: string) => `talvoy:open-3d-scene:${projectId}`;
export const assetsTabKey = (projectId: string) => `talvoy:open-assets-tab:${projectId}`;

/** The screenshot target a new scene is made for. */
export function defaultScreenshotTarget(project: Pick<UiProject, "targets">): string {
  const mine = (project.targets ?? []).filter((id) => ["phone", "tablet", "desktop"].includes(findTarget(id)?.family ?? ""));
  const pool = mine.length > 0 ? mine : DESIGN_TARGETS.filter((t) => t.family === "phone" || t.family === "tablet").map((t) => t.id);
  return pool.includes("iphone-69-portrait") ? "iphone-69-portrait" : (pool[0] ?? "iphone-69-portrait");
}

/** The "scene3d" layers of a design document: source identifier, name and version 1 scene. */
function legacyLayers(document: unknown): { source: string; name: string; scene: Scene3dV1 }[] {
  const artboards = (document as { artboards?: { id: string; elements?: { id: string; type: string; name?: string; scene?: Scene3dV1 }[] }[] } | null)?.artboards ?? [];
  return artboards.flatMap((a) =>
    (a.elements ?? []).filter((e) => e.type === "scene3d" && e.scene).map((e) => ({ source: `${a.id}:${e.id}`, name: e.name ?? "3D scene", scene: e.scene! })),
  );
}

/**
 * The finished render in the "Render saved" notice. The picture is decoded at its full output
 * size (tens of megabytes); the engine keeps that until the element is collected, so the element
 * lets go of it as soon as it leaves the page (one element per picture: see the key).
 */
function RenderPicture({ url }: { url: string }) {
  const image = useRef<HTMLImageElement>(null);
  useEffect(() => {
    const element = image.current;
    // A remount that follows a cleanup (React's strict mode does one) gives the picture back.
    if (element && !element.hasAttribute("src")) element.src = url;
    return () => element?.removeAttribute("src");
  }, [url]);
  return <img ref={image} src={url} alt="Finished 3D render" />;
}

function useSession(session: SceneSession | null) {
  return useSyncExternalStore(
    useCallback((listener: () => void) => (session ? session.subscribe(listener) : () => {}), [session]),
    () => session?.snapshot ?? null,
  );
}

export default function ThreeStudioPage() {
  const project = useUiStore(selectActiveProject);
  const openScreenshotsFor = useUiStore((s) => s.openScreenshotsFor);
  const backend = useBackend();
  const projectId = project?.id ?? null;
  const [archived, setArchived] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const [busy, setBusy] = useState<Set<string>>(new Set());
  const [openId, setOpenId] = useState<string | null>(null);
  const [session, setSession] = useState<SceneSession | null>(null);
  const [newDialog, setNewDialog] = useState(false);
  const [creating, setCreating] = useState(false);
  const [rendering, setRendering] = useState(false);
  const [notice, setNotice] = useState<{ fileName: string; url: string; profileId: string } | null>(null);
  const [localUrls, setLocalUrls] = useState<Record<string, string>>({});
  const renderer = useRef<StudioRenderer>(null);
  const state = useSession(session);

  const list = usePaginatedQuery<LibraryEntry>("threeScenes:list", projectId ? { projectId, archived } : "skip", { initialNumItems: 24 });
  const delivered = useQuery<{ document: unknown; name: string; revision: number } | null>("threeScenes:get", openId ? { sceneId: openId } : "skip");
  // The pictures only feed the editor's screens: a failed read is said above it, and the studio keeps working.
  const assetsRead = useQueryState<EditorAsset[]>("assets:listEditorAssets", projectId ? { projectId, uploadedOnly: true } : "skip");
  const remoteAssets = assetsRead.data;
  const assetsFailure = firstFailure([assetsRead]);
  const assets = useMemo(() => (remoteAssets ?? []).map((a) => (localUrls[a.assetId] ? { ...a, url: localUrls[a.assetId] } : a)), [remoteAssets, localUrls]);

  const runBusy = async (key: string, work: () => Promise<void>) => {
    if (busy.has(key)) return;
    setBusy((b) => new Set(b).add(key));
    try {
      setError(null);
      await work();
    } catch (e) {
      setError(failureMessage(e));
    } finally {
      setBusy((b) => {
        const next = new Set(b);
        next.delete(key);
        return next;
      });
    }
  };

  // Old 3D layers of the project's design move into the library once per visit.
  const imported = useRef(false);
  const designDocument = project?.document;
  useEffect(() => {
    if (!projectId || imported.current) return;
    const layers = legacyLayers(designDocument);
    if (layers.length === 0) return;
    imported.current = true;
    const calls = layers.flatMap((layer) => {
      try {
        const document = convertV1Scene(layer.scene);
        return [backend.mutation("threeScenes:importLegacy", { projectId, legacySourceId: layer.source, name: layer.name, document })];
      } catch {
        return [];
      }
    });
    Promise.all(calls).catch((e) => {
      imported.current = false;
      setError(failureMessage(e));
    });
  }, [backend, projectId, designDocument]);

  // A scene another view asked to open.
  useEffect(() => {
    if (!projectId || openId) return;
    const key = openSceneKey(projectId);
    const wanted = sessionStorage.getItem(key);
    if (wanted) {
      sessionStorage.removeItem(key);
      setOpenId(wanted);
    }
  }, [projectId, openId]);

  // The first delivery of the open scene starts its session.
  useEffect(() => {
    if (!openId || !delivered || session) return;
    const document = repairScene(delivered.document);
    if (!document) {
      setError(DAMAGED_SCENE);
      setOpenId(null);
      return;
    }
    setSession(
      new SceneSession(
        { sceneId: openId, document, name: delivered.name, revision: delivered.revision },
        { update: (args) => backend.mutation<{ revision: number }>("threeScenes:update", args) },
      ),
    );
  }, [openId, delivered, session, backend]);

  useEffect(() => () => session?.dispose(), [session]);
  // The finished picture's address holds its bytes until it is given back.
  useEffect(
    () => () => {
      if (notice) URL.revokeObjectURL(notice.url);
    },
    [notice],
  );

  useUnsavedWork(
    () => !!session && session.hasUnsavedWork,
    () => session?.flush(),
    { flushOnUnmount: true },
  );

  const open = (id: string) => {
    setNotice(null);
    setError(null);
    setSession(null);
    setOpenId(id);
  };

  const closeEditor = async () => {
    if (!session) return;
    try {
      await session.flush();
    } catch {
      return;
    }
    setSession(null);
    setOpenId(null);
  };

  const create = async (templateId: string) => {
    if (!projectId || !project) return;
    setCreating(true);
    try {
      const template = sceneTemplate(templateId);
      const document: SceneDocument = templateScene(template, devicePresetForTarget(defaultScreenshotTarget(project)));
      const id = await backend.mutation<string>("threeScenes:create", { projectId, name: TEMPLATES[template][0], document });
      setNewDialog(false);
      open(id);
    } catch (e) {
      setError(failureMessage(e));
    } finally {
      setCreating(false);
    }
  };

  const upload = async (file: File, kind: "image" | "screenshot"): Promise<UploadedAsset | null> => {
    try {
      const problem = uploadTypeProblem(file, kind, !!projectId);
      if (problem) throw new Error(problem);
      const size = await measureUpload(file, measureWithImageElement);
      const stored = await uploadToStorage(
        { createUpload: (args) => backend.action("r2:createUpload", args), completeUpload: (args) => backend.action("r2:completeUpload", args) },
        { projectId: projectId!, fileName: file.name, mimeType: file.type, body: file, thumbnail: true },
      );
      const assetId = await backend.mutation<string>("assets:register", {
        projectId,
        kind,
        ...storedFileFields(stored),
        width: size.width,
        height: size.height,
      });
      setLocalUrls((u) => ({ ...u, [assetId]: URL.createObjectURL(file) }));
      return { assetId, kind, fileName: stored.fileName, width: size.width, height: size.height };
    } catch (e) {
      setError(failureMessage(e));
      return null;
    }
  };

  const render = async () => {
    if (!session || !state || !renderer.current || !projectId) return;
    setRendering(true);
    setError(null);
    const endHold = holdMemoryRelease();
    try {
      await new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r)));
      const revision = session.snapshot.dirty ? await session.save() : session.snapshot.revision;
      const { outputProfile } = session.snapshot.document;
      const result = await renderScene(
        {
          renderPng: (w, h) => renderer.current!.renderPng(w, h),
          renderScreenOverlay: (w, h) => renderer.current!.renderScreenOverlay(w, h),
          upload: (fileName, body) =>
            uploadToStorage(
              { createUpload: (args) => backend.action("r2:createUpload", args), completeUpload: (args) => backend.action("r2:completeUpload", args) },
              { projectId, fileName, mimeType: "image/png", body, optimize: false, thumbnail: true },
            ),
          registerRender: (args) => backend.mutation("threeScenes:registerRender", args),
        },
        { sceneId: session.snapshot.sceneId, name: session.snapshot.name, revision, width: outputProfile.width, height: outputProfile.height },
      );
      setNotice({ fileName: result.fileName, url: URL.createObjectURL(result.picture), profileId: outputProfile.id });
    } catch (e) {
      setError(failureMessage(e));
    } finally {
      endHold();
      setRendering(false);
    }
  };

  if (!project || !projectId) return null;

  if (openId && state) {
    return (
      <div className="studio3d-page">
        {assetsFailure && <FailedPanel title="The project's pictures could not load" message={assetsFailure.message} onRetry={assetsFailure.retry} />}
        {/* Ahead of the editor: in a narrow window they stand above it instead of over its controls. */}
        {(error ?? state.error) && (
          <div className="studio3d-error studio3d-editor-error" role="alert">
            {error ?? state.error}
          </div>
        )}
        {notice && (
          <div className="studio3d-notice" role="status">
            <RenderPicture key={notice.url} url={notice.url} />
            <div>
              <strong>Render saved</strong>
              <p>{notice.fileName}</p>
              <Button
                size="sm"
                onClick={() => {
                  sessionStorage.setItem(assetsTabKey(projectId), "render");
                  openScreenshotsFor(projectId, notice.profileId);
                }}
              >
                Use in Screenshots
              </Button>
              <Button size="sm" variant="ghost" onClick={() => setNotice(null)}>
                Dismiss
              </Button>
            </div>
          </div>
        )}
        <Studio3dEditor
          name={state.name}
          scene={state.document}
          assets={assets}
          saveState={state.saveState}
          canUndo={state.undo.length > 0}
          canRedo={state.redo.length > 0}
          rendering={rendering}
          rendererRef={renderer}
          onBack={() => void closeEditor()}
          onRename={(name) => session!.rename(name)}
          onChange={(doc) => session!.edit(doc)}
          onUpload={upload}
          onUndo={() => session!.undo()}
          onRedo={() => session!.redo()}
          onDuplicate={() =>
            void runBusy("duplicate-active", async () => {
              if (session!.savable) await session!.save();
              const document = repairScene(session!.snapshot.document);
              const id = await backend.mutation<string>("threeScenes:duplicate", { sceneId: session!.snapshot.sceneId, name: `${session!.snapshot.name} copy`, document });
              open(id);
            })
          }
          onRender={() => void render()}
        />
      </div>
    );
  }

  const entries = list.results;
  return (
    <div className="studio3d-library">
      <div className="studio3d-library-head">
        <SegmentedControl
          ariaLabel="Scenes"
          value={archived ? "archived" : "active"}
          options={[
            { value: "active", label: "Active" },
            { value: "archived", label: "Archived" },
          ]}
          onChange={(v) => setArchived(v === "archived")}
        />
        {!archived && entries.length > 0 && <Button onClick={() => setNewDialog(true)}>New scene</Button>}
        {archived && entries.length > 0 && (
          <Button
            variant="danger"
            onClick={() =>
              void confirmDialog({ title: "Delete every archived scene?", message: "Renders already made from them stay available.", confirmLabel: "Delete", destructive: true }).then(
                (ok) => {
                  if (ok) void runBusy("delete-archived", () => backend.mutation("threeScenes:deleteArchived", { projectId }).then(() => {}));
                },
              )
            }
          >
            Delete all
          </Button>
        )}
      </div>
      {error && (
        <div className="studio3d-error" role="alert">
          {error}
        </div>
      )}
      {list.status === "LoadingFirstPage" ? (
        <p role="status">Loading…</p>
      ) : entries.length === 0 ? (
        archived ? (
          <p>No archived scenes</p>
        ) : (
          <div>
            <p>No scenes yet</p>
            <Button onClick={() => setNewDialog(true)}>New scene</Button>
          </div>
        )
      ) : (
        <div className="studio3d-grid">
          {entries.map((entry) => (
            <div key={entry._id} className="studio3d-card">
              <button type="button" className="studio3d-card-open" disabled={archived} onClick={() => !archived && open(entry._id)}>
                <div className="studio3d-card-preview">{entry.previewUrl ? <img src={entry.previewUrl} alt="" /> : "3D"}</div>
                <div className="studio3d-card-body">
                  <strong>{entry.name}</strong>
                  <div className="studio3d-note">{new Date(entry.updatedAt).toLocaleDateString()}</div>
                </div>
              </button>
              <div className="studio3d-card-actions">
                {!archived && (
                  <Button
                    size="sm"
                    variant="ghost"
                    onClick={() =>
                      void promptDialog({ title: "Rename scene", value: entry.name, maxLength: 80 }).then(
                        (name) => {
                          if (name && name !== entry.name) {
                            void runBusy(entry._id, () => backend.mutation("threeScenes:update", { sceneId: entry._id, expectedRevision: entry.revision, name, document: entry.document }).then(() => {}));
                          }
                        },
                      )
                    }
                  >
                    Rename
                  </Button>
                )}
                <Button size="sm" variant="ghost" onClick={() => void runBusy(entry._id, async () => open(await backend.mutation<string>("threeScenes:duplicate", { sceneId: entry._id })))}>
                  Duplicate
                </Button>
                {archived ? (
                  <Button size="sm" variant="ghost" onClick={() => void runBusy(entry._id, () => backend.mutation("threeScenes:restore", { sceneId: entry._id }).then(() => {}))}>
                    Restore
                  </Button>
                ) : (
                  <Button
                    size="sm"
                    variant="ghost"
                    onClick={() =>
                      void confirmDialog({ title: `Archive “${entry.name}”?`, message: "Existing renders will stay available.", confirmLabel: "Archive" }).then(
                        (ok) => {
                          if (ok) void runBusy(entry._id, () => backend.mutation("threeScenes:archive", { sceneId: entry._id }).then(() => {}));
                        },
                      )
                    }
                  >
                    Archive
                  </Button>
                )}
              </div>
            </div>
          ))}
        </div>
      )}
      {list.status === "CanLoadMore" && (
        <Button variant="secondary" onClick={() => list.loadMore(24)}>
          Load more
        </Button>
      )}
      {newDialog && (
        <Dialog title="New scene" onClose={() => setNewDialog(false)}>
          <div className="studio3d-templates">
            {SCENE_TEMPLATES.map((t) => (
              <Tooltip key={t} label={TEMPLATES[t][1]}>
                <Button variant="secondary" disabled={creating} onClick={() => void create(t)}>
                  {TEMPLATES[t][0]}
                </Button>
              </Tooltip>
            ))}
          </div>
        </Dialog>
      )}
    </div>
  );
}
