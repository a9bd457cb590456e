// The editor of one open scene: header, left column (add menu, scene rows, looks, objects and
// lights), the viewport framed at the output's aspect ratio, and the inspector.
import { useCallback, useEffect, useImperativeHandle, useRef, useState, type Ref } from "react";
import { Button, ContextMenu, TextInput, Select, Switch, Spoken, type MenuAction } from "../kit";
import { QUICK_DEVICES } from "./catalogue";
import { addLight, addObject, contextLossOutcome, fittedText, removeObject } from "./editorOps";
import { applyLook, LOOKS } from "./looks";
import { NOT_READY } from "./renderOutput";
import { devicePresetForTarget, MAX_LIGHTS, MAX_OBJECTS, newImage, newModel, OUTPUT_PROFILES, outputProfileById, type SceneDocument, type SceneObject } from "./sceneDocument";
import type { SaveState } from "./session";
import { Studio3dInspector, type EditorAsset, type EditorSelection } from "./Studio3dInspector";
import { handBackCanvas, keptCanvas, StudioViewport, type HandleConfig, type ViewportCallbacks } from "./viewport/StudioViewport";
import type { Object3D } from "three";
import { clearLoadCaches } from "./viewport/deviceModel";
import "./studio3d.css";

export interface StudioRenderer {
  renderPng(width: number, height: number): Promise<Blob>;
  renderScreenOverlay(width: number, height: number): Promise<Blob>;
}

export interface UploadedAsset {
  assetId: string;
  kind: string;
  fileName: string;
  width?: number;
  height?: number;
}

interface Props {
  name: string;
  scene: SceneDocument;
  assets: EditorAsset[];
  saveState: SaveState;
  canUndo: boolean;
  canRedo: boolean;
  rendering: boolean;
  rendererRef: Ref<StudioRenderer>;
  onBack(): void;
  onRename(name: string): void;
  onChange(scene: SceneDocument): void;
  onUpload(file: File, kind: "image" | "screenshot"): Promise<UploadedAsset | null>;
  onUndo(): void;
  onRedo(): void;
  onDuplicate(): void;
  onRender(): void;
}

let openEditors = 0;

const pickFile = (accept: string) =>
  new Promise<File | null>((resolve) => {
    const input = document.createElement("input");
    input.type = "file";
    input.accept = accept;
    input.onchange = () => resolve(input.files?.[0] ?? null);
    input.click();
  });

const ratioOf = (a: { width?: number; height?: number }) => (a.width && a.height ? Math.min(100, Math.max(0.01, a.width / a.height)) : 1);

export function Studio3dEditor(props: Props) {
  const { scene, onChange } = props;
  const [selection, setSelection] = useState<EditorSelection>("scene");
  const [showMarkers, setShowMarkers] = useState(false);
  const [menu, setMenu] = useState<{ x: number; y: number; actions: MenuAction[] } | null>(null);
  const [viewportError, setViewportError] = useState<string | null>(null);
  const [rebuild, setRebuild] = useState(0);
  // Counts the viewports made: the document and the handles go to each new one.
  const [viewportReady, setViewportReady] = useState(0);
  const losses = useRef<number[]>([]);
  const host = useRef<HTMLDivElement>(null);
  const viewport = useRef<StudioViewport | null>(null);
  const [loading, setLoading] = useState(true);
  const [mode, setMode] = useState<"combo" | "translate" | "rotate" | "scale">("combo");
  const [space, setSpace] = useState<"local" | "world">("local");
  const [snap, setSnap] = useState(false);
  const [proportional, setProportional] = useState(true);
  const groups = useRef(new Map<string, Object3D>());
  const [groupsVersion, setGroupsVersion] = useState(0);
  const noteGroup = (key: string, group: Object3D | null) => {
    if (groups.current.get(key) === (group ?? undefined)) return;
    if (group) groups.current.set(key, group);
    else groups.current.delete(key);
    setGroupsVersion((n) => n + 1);
  };

  useEffect(() => {
    openEditors += 1;
    return () => {
      openEditors -= 1;
      if (openEditors === 0) clearLoadCaches();
    };
  }, []);

  const latest = useRef(props);
  latest.current = props;

  useEffect(() => {
    const container = host.current;
    if (viewportError || !container) return;
    let instance: StudioViewport | null = null;
    let closed = false;
    const callbacks: ViewportCallbacks = {
      onSelect: (s) => setSelection(s.kind === "floor" ? "stage" : { object: s.id }),
      onCameraChange: (camera) => latest.current.onChange({ ...latest.current.scene, camera }),
      onFirstContent: () => setLoading(false),
      onObjectReady: (id, group) => noteGroup(`object:${id}`, group),
      onLightReady: (id, group) => noteGroup(`light:${id}`, group),
      onFloorReady: (group) => noteGroup("floor", group),
      onError: (error) => setViewportError(error instanceof Error ? error.message : String(error)),
      onContextLost: () => {
        const outcome = contextLossOutcome(losses.current, Date.now());
        losses.current = outcome.times;
        if (outcome.giveUp) setViewportError("The graphics context was lost.");
        else setTimeout(() => setRebuild((n) => n + 1), 250);
      },
    };
    const open = (canvas?: HTMLCanvasElement) => {
      try {
        instance = new StudioViewport(container, callbacks, canvas);
      } catch (error) {
        setViewportError(error instanceof Error ? error.message : String(error));
        return;
      }
      viewport.current = instance;
      setViewportReady((n) => n + 1);
    };
    // The canvas of the last visit comes back with its context restored.
    const restoring = keptCanvas();
    if (restoring) void restoring.then((canvas) => !closed && open(canvas));
    else open();
    return () => {
      closed = true;
      viewport.current = null;
      if (instance) instance.dispose();
      // An editor closed before its canvas came gives it to the next one.
      else if (restoring) handBackCanvas(restoring);
    };
  }, [rebuild, viewportError]);

  const selectedLight = typeof selection === "object" && "light" in selection ? selection.light : null;
  const assetUrls = Object.fromEntries(props.assets.filter((a) => a.url).map((a) => [a.assetId, a.url!]));
  const assetsKey = JSON.stringify(assetUrls);
  useEffect(() => {
    try {
      viewport.current?.update({
        document: scene,
        assets: JSON.parse(assetsKey) as Record<string, string>,
        showLightMarkers: showMarkers && !props.rendering,
        selectedLightId: props.rendering ? null : selectedLight,
      });
      if (scene.objects.every((o) => !o.visible)) setLoading(false);
    } catch (error) {
      setViewportError(error instanceof Error ? error.message : String(error));
    }
  }, [scene, assetsKey, showMarkers, selectedLight, props.rendering, viewportReady]);

  // Handles on the selected object, light or floor (never while rendering).
  useEffect(() => {
    const v = viewport.current;
    if (!v) return;
    const doc = latest.current.scene;
    const handleMode = mode;
    const write = (change: (o: Object3D) => SceneDocument) => (o: Object3D) => latest.current.onChange(change(o));
    const vec = (v3: { x: number; y: number; z: number }) => [v3.x, v3.y, v3.z] as [number, number, number];
    let config: HandleConfig | null = null;
    if (!props.rendering && typeof selection === "object" && "object" in selection) {
      const object = doc.objects.find((o) => o.id === selection.object);
      const group = groups.current.get(`object:${selection.object}`);
      if (object && group && object.visible && !object.locked && group.parent) {
        config = {
          object: group,
          mode: handleMode,
          space,
          snap,
          proportional: proportional && (mode === "scale" || mode === "combo"),
          onRelease: write((o) => {
            const current = latest.current.scene;
            return {
              ...current,
              objects: current.objects.map((x) =>
                x.id === object.id ? { ...x, transform: { position: vec(o.position), rotation: vec(o.rotation), scale: vec(o.scale) } } : x,
              ),
            };
          }),
        };
      }
    } else if (!props.rendering && typeof selection === "object" && "light" in selection) {
      const light = doc.lights.find((l) => l.id === selection.light);
      const group = groups.current.get(`light:${selection.light}`);
      if (light && group && light.visible && light.type !== "ambient" && group.parent) {
        config = {
          object: group,
          mode: handleMode === "scale" ? "translate" : handleMode,
          scalable: false,
          space,
          snap,
          proportional: false,
          onRelease: write((o) => {
            const current = latest.current.scene;
            return { ...current, lights: current.lights.map((x) => (x.id === light.id ? { ...x, position: vec(o.position), rotation: vec(o.rotation) } : x)) };
          }),
        };
      }
    } else if (!props.rendering && selection === "stage") {
      const group = groups.current.get("floor");
      if (group && group.parent && doc.stage.visible && doc.stage.type !== "none") {
        config = {
          object: group,
          mode: "translate",
          space: "world",
          snap,
          proportional: false,
          verticalOnly: true,
          onRelease: write((o) => {
            const current = latest.current.scene;
            return { ...current, stage: { ...current.stage, positionY: Math.min(100, Math.max(-100, o.position.y)) } };
          }),
        };
      }
    }
    v.setHandle(config);
  }, [selection, mode, space, snap, proportional, props.rendering, groupsVersion, scene, viewportReady]);

  useImperativeHandle(
    props.rendererRef,
    () => ({
      renderPng: (w, h) => {
        if (!viewport.current) return Promise.reject(new Error(NOT_READY));
        return viewport.current.renderPng(w, h, latest.current.scene.background.type === "transparent");
      },
      renderScreenOverlay: (w, h) => (viewport.current ? viewport.current.renderScreenOverlay(w, h) : Promise.reject(new Error(NOT_READY))),
    }),
    [],
  );

  const add = useCallback(
    (object: SceneObject) => {
      if (scene.objects.length >= MAX_OBJECTS) return;
      onChange(addObject(scene, object));
      setSelection({ object: object.id });
      setMenu(null);
    },
    [scene, onChange],
  );

  const objectEntries = (): MenuAction[] => [
    ...QUICK_DEVICES.map((d) => ({ label: d.label, run: () => add(newModel({ ...devicePresetForTarget(undefined), modelId: d.modelId, name: d.name })) })),
    { label: "Flat text", run: () => add(fittedText(scene, "text-flat")) },
    { label: "Extruded text", run: () => add(fittedText(scene, "text-extruded")) },
    {
      label: "Image",
      run: () => {
        const asset = props.assets.find((a) => a.kind === "image" || a.kind === "render");
        add(asset ? newImage(asset.assetId, ratioOf(asset)) : newImage());
      },
    },
    {
      label: "Upload image",
      run: () => {
        setMenu(null);
        void pickFile("image/png,image/jpeg,image/webp,image/svg+xml").then(async (file) => {
          if (!file) return;
          const uploaded = await props.onUpload(file, "image");
          if (uploaded) add(newImage(uploaded.assetId, ratioOf(uploaded)));
        });
      },
    },
  ];

  const lightEntries = (): MenuAction[] =>
    (
      [
        ["Directional light", "directional"],
        ["Ambient light", "ambient"],
        ["Point light", "point"],
        ["Spot light", "spot"],
        ["Area light", "rect-area"],
      ] as const
    ).map(([label, type]) => ({
      label,
      separated: type === "directional",
      run: () => {
        if (scene.lights.length >= MAX_LIGHTS) return;
        const next = addLight(scene, type);
        onChange(next);
        setSelection({ light: next.lights[next.lights.length - 1]!.id });
        setMenu(null);
      },
    }));

  // Keyboard: undo and redo, and deleting the selected object.
  useEffect(() => {
    const onKey = (event: KeyboardEvent) => {
      const target = event.target as HTMLElement | null;
      if (target?.closest("[role=dialog]") || target?.isContentEditable || /^(INPUT|TEXTAREA|SELECT)$/.test(target?.tagName ?? "")) return;
      if (target?.closest("button,[role=button]") && !target.closest("[data-editor-keys]")) return;
      const p = latest.current;
      const mod = event.metaKey || event.ctrlKey;
      if (mod && !event.altKey && event.key.toLowerCase() === "z") {
        event.preventDefault();
        if (event.shiftKey) p.onRedo();
        else p.onUndo();
      } else if (mod && !event.altKey && event.key.toLowerCase() === "y") {
        event.preventDefault();
        p.onRedo();
      } else if (!mod && !event.altKey && ["q", "w", "e", "r"].includes(event.key.toLowerCase())) {
        setMode(({ q: "combo", w: "translate", e: "rotate", r: "scale" } as const)[event.key.toLowerCase() as "q" | "w" | "e" | "r"]);
      } else if ((event.key === "Backspace" || event.key === "Delete") && typeof selection === "object" && "object" in selection) {
        event.preventDefault();
        p.onChange(removeObject(p.scene, selection.object));
        setSelection("scene");
      }
    };
    window.addEventListener("keydown", onKey);
    return () => window.removeEventListener("keydown", onKey);
  }, [selection]);

  const profile = outputProfileById(scene.outputProfile.id);
  const effectiveSelection = props.rendering ? "scene" : selection;
  const isSelected = (s: EditorSelection) => JSON.stringify(s) === JSON.stringify(effectiveSelection);

  return (
    <div className="studio3d-editor" data-editor-keys>
      <header className="studio3d-header">
        <Button size="sm" variant="ghost" disabled={props.saveState === "saving" || props.rendering} onClick={props.onBack}>
          Scenes
        </Button>
        <TextInput aria-label="Scene name" maxLength={80} value={props.name} onChange={(e) => props.onRename(e.target.value.slice(0, 80))} />
        <span className="studio3d-save-state" role="status">
          {props.saveState === "unsaved" || props.saveState === "saving" ? "Saving…" : props.saveState === "saved" ? "Saved" : props.saveState === "conflict" ? "Changed elsewhere" : "Not saved"}
        </span>
        <Button size="sm" variant="ghost" disabled={!props.canUndo} onClick={props.onUndo} tooltip="Ctrl+Z">
          Undo
        </Button>
        <Button size="sm" variant="ghost" disabled={!props.canRedo} onClick={props.onRedo} tooltip="Ctrl+Shift+Z">
          Redo
        </Button>
        <Select
          aria-label="Render size"
          selectSize="sm"
          value={scene.outputProfile.id}
          onChange={(e) => {
            const p = outputProfileById(e.target.value);
            onChange({ ...scene, outputProfile: { id: p.id, width: p.width, height: p.height } });
          }}
        >
          {OUTPUT_PROFILES.map((p) => (
            <option key={p.id} value={p.id}>
              {`${p.label} · ${p.width} × ${p.height}`}
            </option>
          ))}
        </Select>
        <Button size="sm" variant="secondary" onClick={props.onDuplicate}>
          Duplicate scene
        </Button>
        <Button size="sm" loading={props.rendering} disabled={props.rendering} onClick={props.onRender}>
          Render
        </Button>
      </header>
      <div className="studio3d-columns">
        <aside className="studio3d-left">
          <Button
            size="sm"
            onClick={(e) => {
              const r = e.currentTarget.getBoundingClientRect();
              setMenu({ x: r.left, y: r.bottom + 4, actions: [...objectEntries(), ...lightEntries()] });
            }}
          >
            Add
          </Button>
          <h3>Scene</h3>
          {(
            [
              ["Environment", "scene"],
              ["Camera", "camera"],
              ["Floor", "stage"],
              ["Effects", "post"],
            ] as const
          ).map(([label, s]) => (
            <div key={s} className={isSelected(s) ? "studio3d-item is-selected" : "studio3d-item"}>
              <button type="button" onClick={() => setSelection(s)}>
                {label}
              </button>
              {s === "stage" && scene.stage.type !== "none" && (
                <Switch showLabel label="Floor visible" checked={scene.stage.visible} onChange={(visible) => onChange({ ...scene, stage: { ...scene.stage, visible } })} />
              )}
            </div>
          ))}
          <h3>Looks</h3>
          {LOOKS.map((look) => (
            <button
              key={look.id}
              type="button"
              className="studio3d-item studio3d-look"
              title={look.description}
              onClick={() => {
                onChange(applyLook(scene, look.id));
                setSelection("scene");
              }}
            >
              <span className="studio3d-swatch" style={{ background: `linear-gradient(135deg, ${look.swatch[0]}, ${look.swatch[1]})` }} />
              {look.label}
            </button>
          ))}
          <h3>
            Objects
            <Button
              size="sm"
              variant="ghost"
              disabled={scene.objects.length >= MAX_OBJECTS}
              onClick={(e) => {
                const r = e.currentTarget.getBoundingClientRect();
                setMenu({ x: Math.max(8, r.right - 176), y: r.bottom + 4, actions: objectEntries() });
              }}
            >
              Add object
            </Button>
          </h3>
          {scene.objects.map((o) => (
            <div key={o.id} className={isSelected({ object: o.id }) ? "studio3d-item is-selected" : "studio3d-item"}>
              <button type="button" onClick={() => setSelection({ object: o.id })}>
                {o.name}
              </button>
              <Button size="sm" variant="ghost" onClick={() => onChange({ ...scene, objects: scene.objects.map((x) => (x.id === o.id ? { ...x, visible: !x.visible } : x)) })}>
                {o.visible ? "Hide" : "Show"}
                <Spoken>{o.name}</Spoken>
              </Button>
            </div>
          ))}
          <h3>
            Lights
            <Button
              size="sm"
              variant="ghost"
              disabled={scene.lights.length >= MAX_LIGHTS}
              onClick={(e) => {
                const r = e.currentTarget.getBoundingClientRect();
                setMenu({ x: Math.max(8, r.right - 176), y: r.bottom + 4, actions: lightEntries() });
              }}
            >
              Add light
            </Button>
          </h3>
          {scene.lights.map((l) => (
            <div key={l.id} className={isSelected({ light: l.id }) ? "studio3d-item is-selected" : "studio3d-item"}>
              <button type="button" onClick={() => setSelection({ light: l.id })}>
                {l.name}
              </button>
              <Button size="sm" variant="ghost" onClick={() => onChange({ ...scene, lights: scene.lights.map((x) => (x.id === l.id ? { ...x, visible: !x.visible } : x)) })}>
                {l.visible ? "Hide" : "Show"}
                <Spoken>{l.name}</Spoken>
              </Button>
            </div>
          ))}
        </aside>
        <main className="studio3d-centre">
          <div className="studio3d-toolbar">
            {(
              [
                ["combo", "Transform", "Q"],
                ["translate", "Move", "W"],
                ["rotate", "Rotate", "E"],
                ["scale", "Scale", "R"],
              ] as const
            ).map(([m, label, key]) => (
              <Button key={m} size="sm" variant={mode === m ? "primary" : "ghost"} aria-pressed={mode === m} tooltip={key} onClick={() => setMode(m)}>
                {label}
              </Button>
            ))}
            {(mode === "combo" || mode === "scale") && (
              <Button size="sm" variant={proportional ? "primary" : "ghost"} aria-pressed={proportional} onClick={() => setProportional((p) => !p)}>
                Proportional scale
              </Button>
            )}
            <Button size="sm" variant="ghost" onClick={() => setSpace((s) => (s === "local" ? "world" : "local"))}>
              {space === "local" ? "Local space" : "World space"}
            </Button>
            <Button size="sm" variant={snap ? "primary" : "ghost"} aria-pressed={snap} onClick={() => setSnap((s) => !s)}>
              Snap
            </Button>
            <label>
              <input type="checkbox" checked={showMarkers} onChange={(e) => setShowMarkers(e.target.checked)} /> Light helpers
            </label>
          </div>
          <div className="studio3d-frame" style={{ aspectRatio: `${scene.outputProfile.width} / ${scene.outputProfile.height}` }}>
            {viewportError ? (
              <div className="studio3d-unavailable" role="alert">
                <strong>3D preview unavailable</strong>
                <p>{viewportError}</p>
                <Button
                  size="sm"
                  onClick={() => {
                    losses.current = [];
                    setViewportError(null);
                    setRebuild((n) => n + 1);
                  }}
                >
                  Reload preview
                </Button>
              </div>
            ) : (
              <div ref={host} key={rebuild} className="studio3d-canvas" />
            )}
            {loading && !viewportError && <div className="studio3d-veil">Loading scene…</div>}
            {props.rendering && <div className="studio3d-veil">Rendering…</div>}
          </div>
          <p className="studio3d-size-label">{`${scene.outputProfile.width} × ${scene.outputProfile.height} · ${profile.label}`}</p>
        </main>
        <aside className="studio3d-right">
          <Studio3dInspector
            scene={scene}
            selection={selection}
            assets={props.assets}
            onChange={onChange}
            onSelect={setSelection}
            snapFloor={() => {
              const box = viewport.current?.objectsBounds();
              if (box) onChange({ ...scene, stage: { ...scene.stage, positionY: Math.round(box.min.y * 1000) / 1000 } });
            }}
            onUploadScreenshot={(objectId) =>
              void pickFile("image/png,image/jpeg,image/webp").then(async (file) => {
                if (!file) return;
                const uploaded = await props.onUpload(file, "screenshot");
                if (!uploaded) return;
                const current = latest.current.scene;
                latest.current.onChange({ ...current, objects: current.objects.map((o) => (o.id === objectId && o.type === "model" ? { ...o, displayAssetId: uploaded.assetId } : o)) });
                setSelection({ object: objectId });
              })
            }
          />
        </aside>
      </div>
      {menu && <ContextMenu x={menu.x} y={menu.y} actions={menu.actions} onClose={() => setMenu(null)} />}
    </div>
  );
}
