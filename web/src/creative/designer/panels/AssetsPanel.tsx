// The assets panel beside the canvas: the project's uploaded screenshots, images and 3D renders as tiles
// that run their primary action on a click and can be dragged onto the canvas; uploads (three at a
// time), multi-selection and deletion.
import { useEffect, useRef, useState, type PointerEvent as ReactPointerEvent } from "react";
import { useBackend } from "../../../backend/hooks";
import { useQueryState } from "../../../backend/queryState";
import { failureMessage } from "../../../errors/failure";
import { Button, confirmDialog, ContextMenu, FailedPanel, FileButton, SegmentedControl } from "../../../kit";
import { SpinnerIcon } from "../../../kit/icons";
import { storePicture } from "./storePicture";
import { useEditorAssets } from "./useEditorAssets";
import { ImageViewer } from "./ImageViewer";
import { CleanUpDialog } from "./CleanUpDialog";
import { storeGroups, storeKindOf, type StoreGroup, type StoreImage } from "./storeImages";
import {
  batchDeletion,
  pastedName,
  moreActions,
  primaryAction,
  runLimited,
  singleDeletion,
  tileSelection,
  UPLOAD_TYPES,
  uploadBatchProblem,
  usageLine,
  type ActionContext,
  type AssetTab,
  type AssetUse,
  type EditorAsset,
  type AssetAction,
} from "./assetRules";

const TABS: { value: AssetTab; label: string; description?: string }[] = [
  { value: "screenshot", label: "Screenshots" },
  { value: "image", label: "Images" },
  { value: "render", label: "Renders", description: "Made in 3D Studio" },
];
type UsageList = { assetId: string; uses: AssetUse[] }[];
const usesIn = (list: UsageList | undefined, assetId: string) => list?.find((u) => u.assetId === assetId)?.uses ?? [];
const EMPTY: Record<AssetTab, string> = { screenshot: "No screenshots yet", image: "No images yet", render: "No renders yet" };

export interface AssetsPanelProps {
  projectId: string;
  initialTab?: AssetTab;
  context: ActionContext;
  /** Layers of the open design that show an asset. */
  layersShowing: (assetId: string) => number;
  /** The host's "Add logo" (brand variants only). */
  addLogo?: { disabled: boolean; run: () => Promise<void> };
  onAction: (asset: EditorAsset, action: AssetAction) => void;
  /** A tile was dropped at a client point (the workspace decides whether that is the canvas). */
  onDrop: (asset: EditorAsset, clientX: number, clientY: number) => void;
  onDragOver: (clientX: number, clientY: number) => void;
  onDragEnd: () => void;
  /** Screenshots just uploaded, for a selected mockup to take the first. */
  onUploadedScreenshots: (assetIds: string[]) => void;
  onClose: () => void;
}

interface Pending {
  id: string;
  kind: AssetTab;
  previewUrl: string;
  fileName: string;
  assetId?: string;
}

interface Drag {
  asset: EditorAsset;
  /** Store images are dropped as a copy made first. */
  viaCopy?: (then: (copy: EditorAsset) => void) => void;
  pointerId: number;
  startX: number;
  startY: number;
  moved: boolean;
}

export function AssetsPanel(props: AssetsPanelProps) {
  const { projectId, context } = props;
  const backend = useBackend();
  const { assets, error: listError } = useEditorAssets(projectId);
  // Where assets are used only adds to the tiles: its failure is shown in the panel, which keeps working.
  const { data: usage, error: usageError, retry: retryUsage } = useQueryState<UsageList>("assetUsage:byProject", { projectId });
  const usesOf = (assetId: string) => usesIn(usage, assetId);
  /** The uses as a deletion must know them: read now when the live list has not arrived yet. */
  const currentUses = async () => usage ?? (await backend.query<UsageList>("assetUsage:byProject", { projectId }));
  const [tab, setTab] = useState<AssetTab>(props.initialTab ?? "screenshot");
  const [error, setError] = useState<string | null>(null);
  const [pending, setPending] = useState<Pending[]>([]);
  const [selected, setSelected] = useState<string[]>([]);
  const anchor = useRef<string | null>(null);
  const drag = useRef<Drag | null>(null);
  const [menu, setMenu] = useState<{ asset: EditorAsset; x: number; y: number } | null>(null);
  const [viewing, setViewing] = useState<string | null>(null);
  const [cleaning, setCleaning] = useState(false);
  const [storeView, setStoreView] = useState(false);
  const [hasStoreImages, setHasStoreImages] = useState(false);
  const [copying, setCopying] = useState<string | null>(null);
  const { assets: allAssets } = useEditorAssets(projectId, false, storeView);
  useEffect(() => {
    let live = true;
    backend
      .query<boolean>("assets:hasStoreImages", { projectId })
      .then((has) => live && setHasStoreImages(Boolean(has)))
      .catch(() => live && setHasStoreImages(false));
    return () => {
      live = false;
    };
  }, [backend, projectId]);
  /** Store images are used through a copy in the project's library. */
  const withCopy = async (image: StoreImage, then?: (copy: EditorAsset) => void) => {
    setError(null);
    setCopying(image.assetId);
    try {
      const assetId = await backend.mutation<string>("assets:copyFromStore", { assetId: image.assetId });
      then?.({ ...image, assetId, kind: storeKindOf(image) });
    } catch (e) {
      setError(failureMessage(e));
    } finally {
      setCopying(null);
    }
  };
  const storeActions = (image: StoreImage) => {
    const shot = storeKindOf(image) === "screenshot";
    const act = (action: AssetAction) => () => void withCopy(image, (copy) => props.onAction(copy, action));
    return [
      { label: "Add to canvas", run: act("Add to canvas") },
      ...(shot && context.mockupSelected ? [{ label: "Use in selected mockup", run: act("Use in selected mockup") }] : []),
      ...(shot && context.targetHasFrame ? [{ label: "Add in a new mockup", run: act("Add in a new mockup") }] : []),
      ...(context.imageSelected ? [{ label: "Replace selected", run: act("Replace selected") }] : []),
      { label: "Save to library", run: () => void withCopy(image) },
    ];
  };
  const [ghost, setGhost] = useState<{ url?: string; x: number; y: number } | null>(null);
  const pastedCount = useRef(0);
  const latest = useRef(props);
  latest.current = props;

  const listed = (assets ?? []).filter((a) => a.kind === tab && !a.logo);
  const listedIds = new Set((assets ?? []).map((a) => a.assetId));
  const tabPending = pending.filter((p) => p.kind === tab && !(p.assetId && listedIds.has(p.assetId)));
  const tiles = [...listed].sort((a, b) => (b.createdAt ?? 0) - (a.createdAt ?? 0));
  const tileIds = tiles.map((a) => a.assetId);

  // A pending tile goes once the list holds its asset.
  useEffect(() => {
    setPending((all) => {
      const done = all.filter((p) => p.assetId && listedIds.has(p.assetId));
      done.forEach((p) => URL.revokeObjectURL(p.previewUrl));
      return done.length === 0 ? all : all.filter((p) => !done.includes(p));
    });
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [assets]);

  const storeFile = (file: File) => storePicture(backend, projectId, file);

  // "Replace file": the picked file takes the asset's place; its tile shows a spinner meanwhile.
  const [replacing, setReplacing] = useState<string | null>(null);
  const [addingLogo, setAddingLogo] = useState(false);
  const replaceInput = useRef<HTMLInputElement>(null);
  const replaceTarget = useRef<string | null>(null);
  const replaceFile = async (assetId: string, file: File) => {
    setError(null);
    const problem = uploadBatchProblem([file]);
    if (problem) {
      setError(problem);
      return;
    }
    setReplacing(assetId);
    try {
      await backend.mutation("assets:replaceFile", { assetId, projectId, ...(await storeFile(file)) });
    } catch (e) {
      setError(failureMessage(e));
    } finally {
      setReplacing(null);
    }
  };
  /** Runs a tile action: the panel replaces files itself, the workspace does the rest. */
  const act = (asset: EditorAsset, action: AssetAction) => {
    if (action !== "Replace file") {
      props.onAction(asset, action);
      return;
    }
    replaceTarget.current = asset.assetId;
    replaceInput.current?.click();
  };

  const upload = async (files: File[], kind: AssetTab) => {
    setError(null);
    const problem = uploadBatchProblem(files);
    if (problem) {
      setError(problem);
      return;
    }
    const batch: Pending[] = files.map((file) => ({ id: crypto.randomUUID(), kind, previewUrl: URL.createObjectURL(file), fileName: file.name }));
    setPending((p) => [...p, ...batch]);
    await new Promise((resolve) => requestAnimationFrame(() => setTimeout(resolve, 0)));
    const before = (assets ?? []).filter((a) => a.kind === "screenshot").length + pending.filter((p) => p.kind === "screenshot").length;
    const firstScreenshot = before === 0;
    const uploaded: string[] = [];
    await runLimited(files, 3, async (file, index) => {
      const entry = batch[index]!;
      try {
        const stored = await storeFile(file);
        const assetId = await backend.mutation<string>("assets:register", {
          projectId,
          kind,
          ...stored,
          ...(kind === "screenshot" ? { order: before + index, ...(firstScreenshot && index === 0 ? { useAsThumbnail: true } : {}) } : {}),
        });
        if (kind === "screenshot") uploaded[index] = assetId;
        setPending((all) => all.map((p) => (p.id === entry.id ? { ...p, assetId } : p)));
      } catch (e) {
        setError(failureMessage(e));
        URL.revokeObjectURL(entry.previewUrl);
        setPending((all) => all.filter((p) => p.id !== entry.id));
      }
    });
    const screenshots = uploaded.filter(Boolean);
    if (screenshots.length > 0) latest.current.onUploadedScreenshots(screenshots);
  };

  // Pasted pictures go to the Screenshots or Images tab that is showing.
  useEffect(() => {
    const onPaste = (e: ClipboardEvent) => {
      if (tab === "render") return;
      const files = [...(e.clipboardData?.files ?? [])].filter((f) => f.type.startsWith("image/"));
      if (files.length === 0) return;
      e.preventDefault();
      void upload(files.map((f) => (f.name ? f : new File([f], pastedName(++pastedCount.current, f.type), { type: f.type }))), tab);
    };
    window.addEventListener("paste", onPaste);
    return () => window.removeEventListener("paste", onPaste);
  });

  /** Deletes several assets after one confirmation; true when it went ahead. */
  const removeMany = async (ids: readonly string[]): Promise<boolean> => {
    let uses: UsageList;
    try {
      uses = await currentUses();
    } catch (e) {
      setError(failureMessage(e));
      return false;
    }
    const inUse = ids.filter((id) => usesIn(uses, id).length > 0 || props.layersShowing(id) > 0).length;
    if (!(await confirmDialog({ ...batchDeletion(ids.length, inUse), confirmLabel: "Delete", destructive: true }))) return false;
    try {
      await Promise.all(ids.map((assetId) => backend.mutation("assets:remove", { assetId })));
    } catch (e) {
      setError(failureMessage(e));
    }
    return true;
  };

  const remove = async (asset: EditorAsset) => {
    setError(null);
    const several = selected.length > 1 && selected.includes(asset.assetId);
    try {
      if (several) {
        if (await removeMany(selected)) setSelected([]);
        return;
      }
      const plan = singleDeletion(asset, usesIn(await currentUses(), asset.assetId), props.layersShowing(asset.assetId));
      if ("refused" in plan) {
        setError(plan.refused);
        return;
      }
      if (!(await confirmDialog({ ...plan, confirmLabel: "Delete", destructive: true }))) return;
      await backend.mutation("assets:remove", { assetId: asset.assetId });
    } catch (e) {
      setError(failureMessage(e));
    }
  };

  // Dragging a tile: a ghost follows the pointer once it moved 6 px.
  const onTileDown = (e: ReactPointerEvent<HTMLElement>, asset: EditorAsset, viaCopy?: Drag["viaCopy"]) => {
    if (e.button !== 0 || asset.missing) return;
    e.currentTarget.setPointerCapture?.(e.pointerId);
    drag.current = { asset, pointerId: e.pointerId, startX: e.clientX, startY: e.clientY, moved: false, ...(viaCopy ? { viaCopy } : {}) };
  };
  const onTileMove = (e: ReactPointerEvent<HTMLElement>) => {
    const d = drag.current;
    if (!d || d.pointerId !== e.pointerId) return;
    if (!d.moved && Math.hypot(e.clientX - d.startX, e.clientY - d.startY) < 6) return;
    d.moved = true;
    setGhost({ ...(d.asset.thumbnailUrl || d.asset.url ? { url: d.asset.thumbnailUrl ?? d.asset.url } : {}), x: e.clientX, y: e.clientY });
    latest.current.onDragOver(e.clientX, e.clientY);
  };
  const endDrag = () => {
    drag.current = null;
    setGhost(null);
    latest.current.onDragEnd();
  };
  const onTileUp = (e: ReactPointerEvent<HTMLElement>) => {
    const d = drag.current;
    if (!d || d.pointerId !== e.pointerId) return;
    const [x, y] = [e.clientX, e.clientY];
    if (d.moved && d.viaCopy) d.viaCopy((copy) => latest.current.onDrop(copy, x, y));
    else if (d.moved) latest.current.onDrop(d.asset, x, y);
    // The click that ends a drag does nothing else.
    if (d.moved) e.currentTarget.addEventListener("click", (c) => c.stopPropagation(), { capture: true, once: true });
    endDrag();
  };
  useEffect(() => {
    const onKey = (e: KeyboardEvent) => {
      if (e.key === "Escape" && drag.current) endDrag();
    };
    window.addEventListener("keydown", onKey);
    return () => window.removeEventListener("keydown", onKey);
  });

  const tileActions = (asset: EditorAsset) =>
    moreActions(asset, context, selected.length, selected.includes(asset.assetId)).map((action) =>
      action.startsWith("Delete")
        ? { label: action, danger: true, run: () => void remove(asset) }
        : { label: action, run: () => act(asset, action as AssetAction) },
    );
  const viewable = tiles.filter((a) => a.url && !a.missing);

  const click = (asset: EditorAsset, keys: { toggle: boolean; range: boolean }) => {
    if (keys.toggle || keys.range) {
      setSelected((s) => tileSelection(tileIds, s, asset.assetId, anchor.current, keys));
      anchor.current = asset.assetId;
      return;
    }
    if (selected.length > 0) {
      setSelected([]);
      return;
    }
    act(asset, primaryAction(asset, context));
  };

  return (
    <section
      aria-label="Assets"
      data-asset-library
      data-own-wheel
      onWheel={(e) => e.stopPropagation()}
      className="dz-panel dz-assets"
    >
      {storeView ? (
        <header style={{ display: "flex", alignItems: "center", gap: 6 }}>
          <h2 style={{ fontSize: 14, margin: 0, flex: 1 }}>Store images</h2>
          <Button size="sm" variant="ghost" onClick={() => setStoreView(false)}>
            Back
          </Button>
        </header>
      ) : (
      <header style={{ display: "flex", alignItems: "center", gap: 6 }}>
        <h2 style={{ fontSize: 14, margin: 0, flex: 1 }}>Assets</h2>
        {hasStoreImages && (
          <Button size="sm" variant="ghost" onClick={() => setStoreView(true)}>
            Store images
          </Button>
        )}
        <Button size="sm" variant="ghost" onClick={() => setCleaning(true)}>
          Clean up
        </Button>
        <Button size="sm" variant="ghost" onClick={props.onClose}>
          Close
        </Button>
      </header>
      )}
      {storeView && (
        <StoreImagesView
          groups={storeGroups((allAssets ?? []) as StoreImage[])}
          loading={allAssets === undefined}
          copying={copying}
          actions={storeActions}
          onPointerDown={(e, image) => onTileDown(e, image, (copyTarget) => void withCopy(image, copyTarget))}
          onPointerMove={onTileMove}
          onPointerUp={onTileUp}
          onPointerCancel={endDrag}
        />
      )}
      {!storeView && (
      <>
      {props.addLogo && (
        <Button
          size="sm"
          variant="secondary"
          disabled={props.addLogo.disabled}
          loading={addingLogo}
          onClick={() => {
            setError(null);
            setAddingLogo(true);
            props.addLogo!.run().catch((e: unknown) => setError(failureMessage(e))).finally(() => setAddingLogo(false));
          }}
        >
          Add logo
        </Button>
      )}
      <SegmentedControl<AssetTab> ariaLabel="Asset kind" size="sm" value={tab} options={TABS} onChange={(t) => (setTab(t), setSelected([]))} />
      {tab !== "render" && (
        <div title="PNG, JPEG, WebP or SVG up to 30 MB. You can also paste (Ctrl+V).">
          <FileButton
            accept={UPLOAD_TYPES.join(",")}
            multiple
            inputTestId="asset-upload"
            onChange={(e) => {
              const files = [...(e.target.files ?? [])];
              e.target.value = "";
              void upload(files, tab);
            }}
          >
            {tabPending.length > 0 ? (
              <>
                <SpinnerIcon size={14} /> {`Uploading ${tabPending.length}…`}
              </>
            ) : (
              "Upload"
            )}
          </FileButton>
        </div>
      )}
      {(error ?? listError) && (
        <p role="alert" style={{ color: "#dc2626", fontSize: 12, margin: 0 }}>
          {error ?? listError}
        </p>
      )}
      {usageError !== undefined && (
        <FailedPanel title="Where assets are used could not load" message={failureMessage(usageError)} onRetry={retryUsage} />
      )}
      {selected.length > 0 && (
        <div style={{ display: "flex", gap: 4, alignItems: "center", fontSize: 12 }}>
          <span style={{ flex: 1 }}>{selected.length} selected</span>
          {selected.length < tiles.length && (
            <Button size="sm" variant="ghost" onClick={() => setSelected(tileIds)}>
              Select all
            </Button>
          )}
          <Button size="sm" variant="danger" onClick={() => void remove(tiles.find((t) => t.assetId === selected[0])!)}>
            Delete
          </Button>
          <Button size="sm" variant="ghost" onClick={() => setSelected([])}>
            Clear selection
          </Button>
        </div>
      )}
      {tiles.length === 0 && tabPending.length === 0 ? (
        <p style={{ fontSize: 12 }}>
          {EMPTY[tab]}
          {tab !== "render" && <><br />Upload or paste (Ctrl+V), then click one to add it.</>}
        </p>
      ) : (
        <ul style={{ listStyle: "none", padding: 0, margin: 0, display: "grid", gridTemplateColumns: "1fr 1fr", gap: 6 }}>
          {[...tabPending].reverse().map((p) => (
            <li key={p.id} aria-busy="true" style={{ fontSize: 11 }}>
              <img src={p.previewUrl} alt="" style={{ width: "100%", height: 90, objectFit: "contain", opacity: 0.5 }} />
              <SpinnerIcon size={14} /> Uploading…
            </li>
          ))}
          {tiles.map((asset) => {
            const line = usageLine(usesOf(asset.assetId));
            const action = primaryAction(asset, context);
            return (
              <li key={asset.assetId} aria-busy={replacing === asset.assetId}>
                <button
                  type="button"
                  aria-pressed={selected.includes(asset.assetId)}
                  title={selected.length === 0 ? `${action} · drag onto the canvas · Ctrl-click to select` : undefined}
                  onPointerDown={(e) => onTileDown(e, asset)}
                  onPointerMove={onTileMove}
                  onPointerUp={onTileUp}
                  onPointerCancel={endDrag}
                  onClick={(e) => click(asset, { toggle: e.ctrlKey || e.metaKey, range: e.shiftKey })}
                  onContextMenu={(e) => {
                    e.preventDefault();
                    setMenu({ asset, x: e.clientX, y: e.clientY });
                  }}
                  style={{ display: "grid", gap: 2, width: "100%", textAlign: "left", fontSize: 11, padding: 4, borderRadius: 6, background: "white", border: selected.includes(asset.assetId) ? "2px solid #fb9f21" : "1px solid #e2e8f0", touchAction: "none" }}
                >
                  {asset.thumbnailUrl || asset.url ? <img src={asset.thumbnailUrl ?? asset.url} alt="" draggable={false} style={{ width: "100%", height: 90, objectFit: "contain" }} /> : <span style={{ height: 90 }} />}
                  <span>{asset.fileName || "Untitled image"}</span>
                  <span>{asset.width && asset.height ? `${asset.width} × ${asset.height}` : "Image"}</span>
                  {asset.missing && <span style={{ color: "#dc2626" }}>Missing file</span>}
                  {replacing === asset.assetId && <span aria-label="Replacing…"><SpinnerIcon size={14} /></span>}
                  <span title={line.tooltip} style={{ color: line.text === "Not used" ? "#b45309" : "#64748b" }}>
                    {line.text}
                  </span>
                </button>
                {asset.url && !asset.missing && (
                  <Button size="sm" variant="ghost" aria-label={`Preview ${asset.fileName || "asset"}`} onClick={() => setViewing(asset.assetId)}>
                    Preview
                  </Button>
                )}
                <Button size="sm" variant="ghost" aria-label={`More for ${asset.fileName || "asset"}`} onClick={(e) => setMenu({ asset, x: e.clientX, y: e.clientY })}>
                  More
                </Button>
              </li>
            );
          })}
        </ul>
      )}
      </>
      )}
      <input
        ref={replaceInput}
        type="file"
        hidden
        tabIndex={-1}
        accept={UPLOAD_TYPES.join(",")}
        data-testid="asset-replace"
        onChange={(e) => {
          const file = e.target.files?.[0];
          const assetId = replaceTarget.current;
          e.target.value = "";
          if (file && assetId) void replaceFile(assetId, file);
        }}
      />
      {cleaning && (
        <CleanUpDialog assets={assets ?? []} uses={usage === undefined ? undefined : usesOf} initialTab={tab} onDelete={removeMany} onClose={() => setCleaning(false)} />
      )}
      {viewing && (
        <ImageViewer
          items={viewable}
          start={Math.max(0, viewable.findIndex((a) => a.assetId === viewing))}
          actions={(asset) => tileActions(asset).map((a) => ({ label: a.label, ...(a.danger ? { danger: true } : {}), run: a.run }))}
          onClose={() => setViewing(null)}
        />
      )}
      {menu && (
        <ContextMenu
          x={menu.x}
          y={menu.y}
          onClose={() => setMenu(null)}
          actions={tileActions(menu.asset)}
        />
      )}
      {ghost && ghost.url && (
        <img src={ghost.url} alt="" style={{ position: "fixed", left: ghost.x, top: ghost.y, maxHeight: 128, maxWidth: 80, opacity: 0.8, pointerEvents: "none", zIndex: 1000 }} />
      )}
    </section>
  );
}

interface StoreImagesViewProps {
  groups: StoreGroup[];
  loading: boolean;
  copying: string | null;
  actions: (image: StoreImage) => { label: string; run: () => void }[];
  onPointerDown: (e: ReactPointerEvent<HTMLElement>, image: StoreImage) => void;
  onPointerMove: (e: ReactPointerEvent<HTMLElement>) => void;
  onPointerUp: (e: ReactPointerEvent<HTMLElement>) => void;
  onPointerCancel: () => void;
}

/** The images pulled from the stores, per store and language; a click runs the first action. */
function StoreImagesView({ groups, loading, copying, actions, onPointerDown, onPointerMove, onPointerUp, onPointerCancel }: StoreImagesViewProps) {
  const [menu, setMenu] = useState<{ image: StoreImage; x: number; y: number } | null>(null);
  if (loading) return <p style={{ fontSize: 12 }}>Loading…</p>;
  if (groups.length === 0) {
    return (
      <p style={{ fontSize: 12 }}>
        No store images yet
        <br />
        Refresh the store listing first.
      </p>
    );
  }
  return (
    <>
      {groups.map((group) => (
        <section key={group.title} aria-label={group.title} style={{ display: "grid", gap: 4 }}>
          <h3 style={{ fontSize: 12, margin: 0 }}>{group.title}</h3>
          <ul style={{ listStyle: "none", padding: 0, margin: 0, display: "grid", gridTemplateColumns: "1fr 1fr", gap: 6 }}>
            {group.images.map((image) => (
              <li key={image.assetId} aria-busy={copying === image.assetId}>
                <button
                  type="button"
                  aria-label={image.fileName || "Store image"}
                  onPointerDown={(e) => onPointerDown(e, image)}
                  onPointerMove={onPointerMove}
                  onPointerUp={onPointerUp}
                  onPointerCancel={onPointerCancel}
                  onClick={() => actions(image)[0]?.run()}
                  onContextMenu={(e) => {
                    e.preventDefault();
                    setMenu({ image, x: e.clientX, y: e.clientY });
                  }}
                  style={{ width: "100%", padding: 2, background: "white", border: "1px solid #e2e8f0", borderRadius: 6, touchAction: "none", opacity: copying === image.assetId ? 0.5 : 1 }}
                >
                  <img src={image.thumbnailUrl ?? image.url} alt="" draggable={false} style={{ width: "100%", height: 90, objectFit: "contain" }} />
                </button>
                <Button size="sm" variant="ghost" aria-label={`More for ${image.fileName || "store image"}`} onClick={(e) => setMenu({ image, x: e.clientX, y: e.clientY })}>
                  More
                </Button>
              </li>
            ))}
          </ul>
        </section>
      ))}
      {menu && <ContextMenu x={menu.x} y={menu.y} actions={actions(menu.image)} onClose={() => setMenu(null)} />}
    </>
  );
}
