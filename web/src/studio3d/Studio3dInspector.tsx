// The editor's right column: the settings of what is selected.
import { useState, type ReactNode } from "react";
import { Button, ColorField, PanelSection, PropertyRow, Select, Slider, Switch, TextInput } from "../kit";
import { CATALOGUE, catalogueEntry, PLATFORM_ORDER } from "./catalogue";
import { changeDevice, editVector, frameInCamera, removeObject, resetCamera, updateObject } from "./editorOps";
import {
  backgroundDefaults,
  CHROMA_KEYS,
  EFFECT_DEFINITIONS,
  effectDefinition,
  ENVIRONMENT_LABELS,
  newEffect,
  SHADER_BACKGROUNDS,
  shaderBackground,
  switchStageType,
  TONE_MAPPING_LABELS,
} from "./looks";
import { duplicateObject, MAX_EFFECTS, MAX_OBJECTS, type EffectType, type MaterialOverride, type SceneDocument, type SceneLight, type SceneObject, type Vec3 } from "./sceneDocument";

export type EditorSelection = "scene" | "camera" | "stage" | "post" | { object: string } | { light: string };

export interface EditorAsset {
  assetId: string;
  kind: string;
  url?: string;
  fileName?: string;
  width?: number;
  height?: number;
}

interface Props {
  scene: SceneDocument;
  selection: EditorSelection;
  assets: EditorAsset[];
  onChange(scene: SceneDocument): void;
  onSelect(selection: EditorSelection): void;
  onUploadScreenshot(objectId: string): void;
  /** Puts the floor under the visible objects. */
  snapFloor?(): void;
}

function NumberRow({ label, value, min, max, step, onChange, hint }: { label: string; value: number; min: number; max: number; step: number; onChange(v: number): void; hint?: string }) {
  return (
    <PropertyRow label={label} hint={hint}>
      <Slider label={label} value={Math.min(max, Math.max(min, value))} min={min} max={max} step={step} onChange={onChange} />
    </PropertyRow>
  );
}

function SwitchRow({ label, checked, onChange }: { label: string; checked: boolean; onChange(v: boolean): void }) {
  return (
    <PropertyRow label={label}>
      <Switch label={label} checked={checked} onChange={onChange} />
    </PropertyRow>
  );
}

function ChoiceRow<V extends string>({ label, value, options, onChange }: { label: string; value: V; options: readonly (readonly [V, string])[]; onChange(v: V): void }) {
  return (
    <PropertyRow label={label}>
      <Select aria-label={label} value={value} selectSize="sm" onChange={(e) => onChange(e.target.value as V)}>
        {options.map(([v, text]) => (
          <option key={v} value={v}>
            {text}
          </option>
        ))}
      </Select>
    </PropertyRow>
  );
}

function ColorRow({ label, value, onChange }: { label: string; value: string; onChange(v: string): void }) {
  return <ColorField label={label} value={value} onChange={(c) => onChange(c)} />;
}

const DEG = 180 / Math.PI;

function VectorRow({ label, value, degrees, linked, reset, onChange }: { label: string; value: Vec3; degrees?: boolean; linked?: boolean; reset?: Vec3; onChange(v: Vec3): void }) {
  const shown = value.map((v) => (degrees ? v * DEG : v));
  const differs = reset && value.some((v, i) => Math.abs(v - reset[i]!) > 0.000001);
  return (
    <div className="tv-property-row studio3d-vector">
      <span className="tv-property-label">{label}</span>
      <div className="studio3d-vector-fields">
        {(["X", "Y", "Z"] as const).map((axis, i) => (
          <TextInput
            key={axis}
            aria-label={`${label} ${axis}`}
            type="number"
            step={degrees ? 0.1 : 0.001}
            value={Number(shown[i]!.toFixed(degrees ? 1 : 3))}
            onChange={(e) => {
              const entered = Number(e.target.value);
              if (!Number.isFinite(entered) || entered === Number(shown[i]!.toFixed(degrees ? 1 : 3))) return;
              const next = editVector(value, i as 0 | 1 | 2, degrees ? entered / DEG : entered, linked ?? false);
              if (next) onChange(next);
            }}
          />
        ))}
        {differs && reset && (
          <Button size="sm" variant="ghost" aria-label={`Reset ${label.toLowerCase()}`} onClick={() => onChange(reset)}>
            Reset
          </Button>
        )}
      </div>
    </div>
  );
}

function ObjectInspector({ scene, object, assets, onChange, onSelect, onUploadScreenshot }: Props & { object: SceneObject }) {
  const set = (change: Partial<SceneObject>) => onChange(updateObject(scene, object.id, (o) => ({ ...o, ...change }) as SceneObject));
  const sections: ReactNode[] = [];
  if (object.type === "model") {
    const entry = catalogueEntry(object.catalogId);
    const d = object.display;
    const setDisplay = (change: Partial<typeof d>) => set({ display: { ...d, ...change } } as Partial<SceneObject>);
    const pictures = assets.filter((a) => a.kind === "screenshot" || a.kind === "image");
    sections.push(
      <PanelSection key="device" title="Device">
        <PropertyRow label="Device">
          <Select aria-label="Device" selectSize="sm" value={entry.id} onChange={(e) => onChange(changeDevice(scene, object.id, e.target.value as never))}>
            {PLATFORM_ORDER.map((platform) => (
              <optgroup key={platform} label={platform}>
                {CATALOGUE.filter((c) => c.platform === platform).map((c) => (
                  <option key={c.id} value={c.id}>
                    {c.name}
                  </option>
                ))}
              </optgroup>
            ))}
          </Select>
        </PropertyRow>
        {entry.bodyMaterialNames.length > 0 && (
          <div className="studio3d-row">
            <ColorRow label="Body color" value={object.bodyColor ?? entry.bodyColor} onChange={(bodyColor) => set({ bodyColor } as Partial<SceneObject>)} />
            {object.bodyColor && (
              <Button size="sm" variant="ghost" onClick={() => onChange(updateObject(scene, object.id, (o) => ({ ...o, bodyColor: undefined }) as SceneObject))}>
                Reset
              </Button>
            )}
          </div>
        )}
      </PanelSection>,
      <PanelSection key="screen" title="Screen">
        <PropertyRow label="Screenshot">
          <Select aria-label="Screenshot" selectSize="sm" value={object.displayAssetId ?? ""} onChange={(e) => set({ displayAssetId: e.target.value || undefined } as Partial<SceneObject>)}>
            <option value="">None</option>
            {pictures.map((a) => (
              <option key={a.assetId} value={a.assetId}>
                {a.fileName ?? "Screenshot"}
              </option>
            ))}
          </Select>
        </PropertyRow>
        <Button size="sm" variant="secondary" onClick={() => onUploadScreenshot(object.id)}>
          Upload screenshot
        </Button>
        <SwitchRow label="Screen on" checked={d.on} onChange={(on) => setDisplay({ on })} />
        {d.on ? (
          <>
            <NumberRow label="Brightness" value={d.brightness} min={0} max={3} step={0.01} onChange={(brightness) => setDisplay({ brightness })} />
            <NumberRow label="Glow" hint="Feeds the bloom effect." value={d.glow} min={0} max={4} step={0.01} onChange={(glow) => setDisplay({ glow })} />
            <ColorRow label="Tint" value={d.tint} onChange={(tint) => setDisplay({ tint })} />
            <NumberRow label="Spill" hint="Screen light cast onto the scene." value={d.spill} min={0} max={20} step={0.1} onChange={(spill) => setDisplay({ spill })} />
            {d.spill > 0 && <SwitchRow label="Spill from screenshot" checked={d.spillFromScreen} onChange={(spillFromScreen) => setDisplay({ spillFromScreen })} />}
            {d.spill > 0 && !d.spillFromScreen && <ColorRow label="Spill color" value={d.spillColor} onChange={(spillColor) => setDisplay({ spillColor })} />}
          </>
        ) : (
          <ColorRow label="Off color" value={d.offColor} onChange={(offColor) => setDisplay({ offColor })} />
        )}
        <SwitchRow label="Glossy" checked={d.glossy} onChange={(glossy) => setDisplay({ glossy })} />
        {d.glossy && <NumberRow label="Reflection" value={d.glossStrength} min={0} max={1} step={0.01} onChange={(glossStrength) => setDisplay({ glossStrength })} />}
        {d.glossy && <NumberRow label="Matte" value={d.glossRoughness} min={0} max={1} step={0.01} onChange={(glossRoughness) => setDisplay({ glossRoughness })} />}
      </PanelSection>,
    );
  } else if (object.type === "image") {
    const pictures = assets.filter((a) => a.kind === "image" || a.kind === "render");
    sections.push(
      <PanelSection key="image" title="Image">
        <PropertyRow label="Image">
          <Select
            aria-label="Image"
            selectSize="sm"
            value={object.assetId ?? ""}
            onChange={(e) => {
              const asset = pictures.find((a) => a.assetId === e.target.value);
              const ratio = asset?.width && asset.height ? Math.min(100, Math.max(0.01, asset.width / asset.height)) : object.aspectRatio;
              set({ assetId: e.target.value || undefined, aspectRatio: ratio } as Partial<SceneObject>);
            }}
          >
            <option value="">None</option>
            {pictures.map((a) => (
              <option key={a.assetId} value={a.assetId}>
                {a.fileName ?? a.assetId}
              </option>
            ))}
          </Select>
        </PropertyRow>
        <NumberRow label="Aspect ratio" value={object.aspectRatio} min={0.05} max={20} step={0.01} onChange={(aspectRatio) => set({ aspectRatio } as Partial<SceneObject>)} />
        <NumberRow label="Opacity" value={object.opacity} min={0} max={1} step={0.01} onChange={(opacity) => set({ opacity } as Partial<SceneObject>)} />
        <SwitchRow label="Two-sided" checked={object.doubleSided} onChange={(doubleSided) => set({ doubleSided } as Partial<SceneObject>)} />
      </PanelSection>,
    );
  } else {
    const max = object.type === "text-extruded" ? 200 : 500;
    sections.push(
      <PanelSection key="text" title="Text">
        <textarea aria-label="Text" rows={4} maxLength={max} className="tv-input" value={object.text} onChange={(e) => set({ text: e.target.value.slice(0, max) } as Partial<SceneObject>)} />
        <NumberRow label="Size" value={object.size} min={0.05} max={4} step={0.01} onChange={(size) => set({ size } as Partial<SceneObject>)} />
        <ChoiceRow label="Font" value={object.fontFamily} options={[["Inter", "Inter"], ["Helvetica", "Default sans"]]} onChange={(fontFamily) => set({ fontFamily } as Partial<SceneObject>)} />
        <ChoiceRow label="Weight" value={object.fontWeight} options={[["normal", "Normal"], ["bold", "Bold"]]} onChange={(fontWeight) => set({ fontWeight } as Partial<SceneObject>)} />
        <ChoiceRow label="Style" value={object.fontStyle} options={[["normal", "Normal"], ["italic", "Italic"]]} onChange={(fontStyle) => set({ fontStyle } as Partial<SceneObject>)} />
        <ColorRow label="Color" value={object.color} onChange={(color) => set({ color } as Partial<SceneObject>)} />
        <ChoiceRow label="Material" value={object.material} options={[["matte", "Matte"], ["metallic", "Metallic"], ["emissive", "Emissive"]]} onChange={(material) => set({ material } as Partial<SceneObject>)} />
        {object.type === "text-flat" ? (
          <>
            <ChoiceRow label="Alignment" value={object.align} options={[["left", "Left"], ["center", "Center"], ["right", "Right"]]} onChange={(align) => set({ align } as Partial<SceneObject>)} />
            <NumberRow label="Line height" value={object.lineHeight} min={0.5} max={4} step={0.05} onChange={(lineHeight) => set({ lineHeight } as Partial<SceneObject>)} />
            <NumberRow label="Letter spacing" value={object.letterSpacing} min={-0.2} max={1} step={0.01} onChange={(letterSpacing) => set({ letterSpacing } as Partial<SceneObject>)} />
          </>
        ) : (
          <>
            <NumberRow label="Depth" value={object.depth} min={0.01} max={2} step={0.01} onChange={(depth) => set({ depth } as Partial<SceneObject>)} />
            <SwitchRow label="Bevel" checked={object.bevelEnabled} onChange={(bevelEnabled) => set({ bevelEnabled } as Partial<SceneObject>)} />
            <NumberRow label="Bevel size" value={object.bevelSize} min={0} max={0.2} step={0.005} onChange={(bevelSize) => set({ bevelSize } as Partial<SceneObject>)} />
            <NumberRow label="Bevel thickness" value={object.bevelThickness} min={0} max={0.2} step={0.005} onChange={(bevelThickness) => set({ bevelThickness } as Partial<SceneObject>)} />
            <NumberRow label="Curve detail" value={object.curveSegments} min={1} max={24} step={1} onChange={(curveSegments) => set({ curveSegments } as Partial<SceneObject>)} />
          </>
        )}
      </PanelSection>,
    );
  }
  if (object.type === "model") {
    sections.push(<MaterialSection key="material" scene={scene} object={object} onChange={onChange} />);
  }
  const t = object.transform;
  return (
    <>
      <PanelSection title="Object">
        <TextInput
          aria-label="Object name"
          maxLength={80}
          defaultValue={object.name}
          key={object.id + object.name}
          onBlur={(e) => {
            const name = e.target.value.trim() ? e.target.value.slice(0, 80) : object.name;
            if (name !== object.name) set({ name });
            else e.target.value = object.name;
          }}
        />
        <div className="studio3d-row">
          <Button size="sm" variant="secondary" onClick={() => onChange(frameInCamera(scene, object.id))}>
            Frame in camera
          </Button>
          <Button
            size="sm"
            variant="secondary"
            disabled={scene.objects.length >= MAX_OBJECTS}
            onClick={() => {
              const copy = duplicateObject(object);
              if (scene.objects.length >= MAX_OBJECTS) return;
              onChange({ ...scene, objects: [...scene.objects, copy] });
              onSelect({ object: copy.id });
            }}
          >
            Duplicate
          </Button>
          <Button
            size="sm"
            variant="danger"
            onClick={() => {
              onChange(removeObject(scene, object.id));
              onSelect("scene");
            }}
          >
            Delete
          </Button>
        </div>
        <SwitchRow label="Visible" checked={object.visible} onChange={(visible) => set({ visible })} />
        <SwitchRow label="Lock" checked={object.locked} onChange={(locked) => set({ locked })} />
      </PanelSection>
      {sections}
      <PanelSection title="Transform">
        <VectorRow label="Position" value={t.position} reset={[0, 0, 0]} onChange={(position) => set({ transform: { ...t, position } })} />
        <VectorRow label="Rotation" degrees value={t.rotation} reset={[0, 0, 0]} onChange={(rotation) => set({ transform: { ...t, rotation } })} />
        <VectorRow label="Scale" linked value={t.scale} reset={[1, 1, 1]} onChange={(scale) => set({ transform: { ...t, scale } })} />
      </PanelSection>
    </>
  );
}

function MaterialSection({ scene, object, onChange }: { scene: SceneDocument; object: Extract<SceneObject, { type: "model" }>; onChange(scene: SceneDocument): void }) {
  const entry = catalogueEntry(object.catalogId);
  const [chosen, setChosen] = useState<{ device: string; part: string } | null>(null);
  const part = chosen && chosen.device === entry.id ? chosen.part : (entry.editableMaterials[0]?.name ?? "");
  if (!part) return null;
  const override = object.materialOverrides?.[part];
  const write = (change: MaterialOverride | null) => {
    const overrides = { ...object.materialOverrides };
    if (change) overrides[part] = change;
    else delete overrides[part];
    const next = { ...object, materialOverrides: Object.keys(overrides).length > 0 ? overrides : undefined };
    if (!next.materialOverrides) delete next.materialOverrides;
    onChange(updateObject(scene, object.id, () => next));
  };
  const set = (change: MaterialOverride) => write({ ...override, ...change });
  return (
    <PanelSection title="Material" hint="Overrides one part and wins over body color.">
      <PropertyRow label="Part">
        <Select aria-label="Part" selectSize="sm" value={part} onChange={(e) => setChosen({ device: entry.id, part: e.target.value })}>
          {entry.editableMaterials.map((m) => (
            <option key={m.name} value={m.name}>
              {m.label}
            </option>
          ))}
        </Select>
      </PropertyRow>
      {override && (
        <Button size="sm" variant="ghost" onClick={() => write(null)}>
          Reset
        </Button>
      )}
      <ColorRow label="Tint" value={override?.color ?? "#ffffff"} onChange={(color) => set({ color })} />
      <NumberRow label="Roughness" value={override?.roughness ?? 0.5} min={0} max={1} step={0.01} onChange={(roughness) => set({ roughness })} />
      <NumberRow label="Metalness" value={override?.metalness ?? 0.5} min={0} max={1} step={0.01} onChange={(metalness) => set({ metalness })} />
      <NumberRow label="Reflection" value={override?.envMapIntensity ?? 1} min={0} max={5} step={0.05} onChange={(envMapIntensity) => set({ envMapIntensity })} />
    </PanelSection>
  );
}

const LIGHT_MAX: Record<SceneLight["type"], number> = { ambient: 3, directional: 10, "rect-area": 30, point: 500, spot: 500 };

function LightInspector({ scene, light, onChange, onSelect }: Props & { light: SceneLight }) {
  const set = (change: Partial<SceneLight>) => onChange({ ...scene, lights: scene.lights.map((l) => (l.id === light.id ? { ...l, ...change } : l)) });
  return (
    <PanelSection title={light.name}>
      <Button
        size="sm"
        variant="danger"
        onClick={() => {
          onChange({ ...scene, lights: scene.lights.filter((l) => l.id !== light.id) });
          onSelect("scene");
        }}
      >
        Delete light
      </Button>
      <ChoiceRow
        label="Type"
        value={light.type}
        options={[
          ["ambient", "Ambient"],
          ["directional", "Directional"],
          ["point", "Point"],
          ["spot", "Spot"],
          ["rect-area", "Area"],
        ]}
        onChange={(type) => set({ type })}
      />
      <ColorRow label="Color" value={light.color} onChange={(color) => set({ color })} />
      <NumberRow label="Intensity" value={light.intensity} min={0} max={LIGHT_MAX[light.type]} step={0.1} onChange={(intensity) => set({ intensity })} />
      {light.type !== "ambient" && <VectorRow label="Position" value={light.position} onChange={(position) => set({ position })} />}
      {light.type !== "ambient" && <VectorRow label="Rotation" degrees value={light.rotation} reset={[0, 0, 0]} onChange={(rotation) => set({ rotation })} />}
      {(light.type === "directional" || light.type === "spot") && <VectorRow label="Target" value={light.target} reset={[0, 0, 0]} onChange={(target) => set({ target })} />}
      {light.type === "spot" && <NumberRow label="Angle" value={light.angle} min={0.01} max={Math.PI / 2} step={0.01} onChange={(angle) => set({ angle })} />}
      {light.type === "spot" && <NumberRow label="Penumbra" value={light.penumbra} min={0} max={1} step={0.01} onChange={(penumbra) => set({ penumbra })} />}
      {(light.type === "point" || light.type === "spot") && <NumberRow label="Distance" value={light.distance} min={0} max={50} step={0.1} onChange={(distance) => set({ distance })} />}
      {light.type === "rect-area" && <NumberRow label="Width" value={light.width} min={0.1} max={20} step={0.1} onChange={(width) => set({ width })} />}
      {light.type === "rect-area" && <NumberRow label="Height" value={light.height} min={0.1} max={20} step={0.1} onChange={(height) => set({ height })} />}
      {(light.type === "directional" || light.type === "point" || light.type === "spot") && <SwitchRow label="Shadow" checked={light.castShadow} onChange={(castShadow) => set({ castShadow })} />}
    </PanelSection>
  );
}

function CameraInspector({ scene, onChange }: Props) {
  const c = scene.camera;
  return (
    <PanelSection title="Camera" actions={<Button size="sm" variant="ghost" onClick={() => onChange(resetCamera(scene))}>Reset camera</Button>}>
      <ChoiceRow
        label="Projection"
        value={c.type}
        options={[
          ["perspective", "Perspective"],
          ["orthographic", "Orthographic"],
        ]}
        onChange={(type) =>
          onChange({
            ...scene,
            camera:
              type === "orthographic"
                ? { type, position: c.position, target: c.target, zoom: 1, near: 0.01, far: c.far }
                : { type, position: c.position, target: c.target, fov: 34, near: Math.max(0.001, c.near), far: c.far },
          })
        }
      />
      <VectorRow label="Position" value={c.position} onChange={(position) => onChange({ ...scene, camera: { ...c, position } })} />
      <VectorRow label="Target" value={c.target} reset={[0, 0, 0]} onChange={(target) => onChange({ ...scene, camera: { ...c, target } })} />
      {c.type === "perspective" ? (
        <NumberRow label="Field of view" value={c.fov} min={5} max={140} step={1} onChange={(fov) => onChange({ ...scene, camera: { ...c, fov } })} />
      ) : (
        <PropertyRow label="Zoom">
          <Slider label="Zoom" value={c.zoom} min={0.2} max={4} step={0.01} format={(v) => `${v.toFixed(2)}×`} onChange={(zoom) => onChange({ ...scene, camera: { ...c, zoom } })} />
        </PropertyRow>
      )}
    </PanelSection>
  );
}

function FloorInspector({ scene, onChange, snapFloor }: Props) {
  const s = scene.stage;
  const set = (change: Partial<typeof s>) => onChange({ ...scene, stage: { ...s, ...change } });
  const chroma = scene.background.type === "ai-chroma";
  return (
    <PanelSection
      title="Floor"
      actions={
        s.type !== "none" && snapFloor ? (
          <Button size="sm" variant="ghost" onClick={snapFloor}>
            Snap under objects
          </Button>
        ) : undefined
      }
    >
      {chroma && s.type !== "none" && <p className="studio3d-note">Hidden while the background is Chroma key.</p>}
      {!chroma && s.type === "studio" && scene.background.type !== "transparent" && <p className="studio3d-note">Covers the background. Pick another type to see it.</p>}
      <ChoiceRow
        label="Type"
        value={s.type}
        options={[
          ["none", "None"],
          ["shadow", "Shadow only"],
          ["matte", "Matte"],
          ["reflective", "Reflective"],
          ["studio", "Studio"],
        ]}
        onChange={(type) => onChange({ ...scene, stage: switchStageType(s, type) })}
      />
      {s.type !== "none" && s.type !== "shadow" && <ColorRow label="Color" value={s.color} onChange={(color) => set({ color })} />}
      {s.type !== "none" && (
        <>
          <NumberRow label="Height" value={s.positionY} min={-10} max={10} step={0.05} onChange={(positionY) => set({ positionY })} />
          <NumberRow label="Soft shadow" hint="The blurred shadow right under objects." value={s.shadowOpacity} min={0} max={1} step={0.01} onChange={(shadowOpacity) => set({ shadowOpacity })} />
          <NumberRow
            label="Light shadow"
            hint="Shadows cast by lights with Shadow on."
            value={s.lightShadow ? s.lightShadowOpacity : 0}
            min={0}
            max={1}
            step={0.01}
            onChange={(v) => set({ lightShadow: v > 0, lightShadowOpacity: v })}
          />
        </>
      )}
      {s.type === "reflective" && <NumberRow label="Reflection" value={s.reflection} min={0} max={1} step={0.01} onChange={(reflection) => set({ reflection })} />}
      {s.type === "reflective" && <NumberRow label="Blur" value={s.reflectionBlur} min={0} max={0.4} step={0.01} onChange={(reflectionBlur) => set({ reflectionBlur })} />}
    </PanelSection>
  );
}

function EffectsInspector({ scene, onChange }: Props) {
  const r = scene.render;
  const setEffects = (effects: SceneDocument["effects"]) => onChange({ ...scene, effects });
  const swap = (i: number, j: number) => {
    if (j < 0 || j >= scene.effects.length) return;
    const next = [...scene.effects];
    [next[i], next[j]] = [next[j]!, next[i]!];
    setEffects(next);
  };
  return (
    <>
      <PanelSection title="Image">
        <ChoiceRow label="Tone mapping" value={r.toneMapping} options={TONE_MAPPING_LABELS} onChange={(toneMapping) => onChange({ ...scene, render: { ...r, toneMapping } })} />
        <NumberRow label="Exposure" value={r.exposure} min={0} max={4} step={0.01} onChange={(exposure) => onChange({ ...scene, render: { ...r, exposure } })} />
      </PanelSection>
      <PanelSection title="Anti-aliasing">
        <ChoiceRow
          label="Mode"
          value={r.antialiasing}
          options={[
            ["msaa+smaa", "MSAA + SMAA"],
            ["smaa", "SMAA"],
            ["off", "Off"],
          ]}
          onChange={(antialiasing) => onChange({ ...scene, render: { ...r, antialiasing } })}
        />
        <NumberRow label="Preview quality" hint="Sharper viewport. Exports always use full size." value={r.supersampling} min={1} max={2} step={0.05} onChange={(supersampling) => onChange({ ...scene, render: { ...r, supersampling } })} />
      </PanelSection>
      <PanelSection title="Effects" hint={scene.background.type === "ai-chroma" ? "Effects are off while Chroma key is on." : undefined}>
        <Select
          aria-label="Add effect"
          selectSize="sm"
          value=""
          disabled={scene.effects.length >= MAX_EFFECTS}
          onChange={(e) => e.target.value && scene.effects.length < MAX_EFFECTS && setEffects([...scene.effects, newEffect(e.target.value as EffectType)])}
        >
          <option value="">Add effect</option>
          {EFFECT_DEFINITIONS.map((d) => (
            <option key={d.type} value={d.type}>
              {d.label}
            </option>
          ))}
        </Select>
        {scene.effects.length === 0 && <p className="studio3d-note">No effects</p>}
        {scene.effects.map((effect, i) => {
          const def = effectDefinition(effect.type);
          const values = effect as unknown as Record<string, number>;
          const set = (change: Record<string, unknown>) => setEffects(scene.effects.map((e) => (e === effect ? ({ ...e, ...change } as typeof e) : e)));
          return (
            <div key={effect.id} className="studio3d-effect">
              <div className="studio3d-row">
                <button type="button" className={effect.enabled ? "studio3d-effect-name" : "studio3d-effect-name is-off"} onClick={() => set({ enabled: !effect.enabled })}>
                  {def.label}
                </button>
                <Button size="sm" variant="ghost" onClick={() => set({ enabled: !effect.enabled })}>
                  {effect.enabled ? "Hide" : "Show"}
                </Button>
                <Button size="sm" variant="ghost" aria-label="Move up" onClick={() => swap(i, i - 1)}>
                  ↑
                </Button>
                <Button size="sm" variant="ghost" aria-label="Move down" onClick={() => swap(i, i + 1)}>
                  ↓
                </Button>
                <Button size="sm" variant="ghost" aria-label="Delete" onClick={() => setEffects(scene.effects.filter((e) => e !== effect))}>
                  ×
                </Button>
              </div>
              {effect.enabled &&
                def.sliders.map((s) => <NumberRow key={s.key} label={s.label} value={values[s.key] ?? 0} min={s.min} max={s.max} step={s.step} onChange={(v) => set({ [s.key]: v })} />)}
            </div>
          );
        })}
      </PanelSection>
    </>
  );
}

function EnvironmentInspector({ scene, onChange }: Props) {
  const f = scene.fog;
  const b = scene.background;
  const setFog = (change: Partial<typeof f>) => onChange({ ...scene, fog: { ...f, ...change } });
  const studioCovers = scene.stage.type === "studio" && scene.stage.visible && b.type !== "ai-chroma";
  return (
    <>
      <PanelSection title="Lighting">
        <ChoiceRow label="Lighting" value={scene.environment} options={ENVIRONMENT_LABELS} onChange={(environment) => onChange({ ...scene, environment })} />
      </PanelSection>
      <PanelSection title="Fog">
        <SwitchRow label="Enabled" checked={f.enabled} onChange={(enabled) => setFog({ enabled })} />
        {f.enabled && (
          <>
            <ChoiceRow
              label="Type"
              value={f.type}
              options={[
                ["linear", "Linear"],
                ["exponential", "Exponential"],
              ]}
              onChange={(type) => setFog({ type })}
            />
            <ColorRow label="Color" value={f.color} onChange={(color) => setFog({ color })} />
            {f.type === "linear" ? (
              <>
                <NumberRow label="Start" value={f.near} min={0} max={60} step={0.1} onChange={(near) => setFog({ near })} />
                <NumberRow label="End" value={f.far} min={0.1} max={80} step={0.1} onChange={(far) => setFog({ far })} />
              </>
            ) : (
              <NumberRow label="Density" value={f.density} min={0} max={0.25} step={0.001} onChange={(density) => setFog({ density })} />
            )}
            <NumberRow label="Over background" hint="Lower it to keep the background visible through fog." value={f.backgroundBlend} min={0} max={1} step={0.01} onChange={(backgroundBlend) => setFog({ backgroundBlend })} />
          </>
        )}
      </PanelSection>
      <PanelSection title="Background">
        {studioCovers && (
          <p className="studio3d-note">
            The studio floor covers the background.{" "}
            <Button size="sm" variant="ghost" onClick={() => onChange({ ...scene, stage: { ...scene.stage, type: "shadow" } })}>
              Use shadow floor
            </Button>
          </p>
        )}
        <ChoiceRow
          label="Type"
          value={b.type}
          options={[
            ["solid", "Solid"],
            ["gradient", "Gradient"],
            ["transparent", "Transparent"],
            ["shader", "Shader"],
            ["ai-chroma", "Chroma key"],
          ]}
          onChange={(type) => onChange({ ...scene, background: backgroundDefaults(type) })}
        />
        {b.type === "solid" && <ColorRow label="Color" value={b.color} onChange={(color) => onChange({ ...scene, background: { ...b, color } })} />}
        {b.type === "ai-chroma" && (
          <PropertyRow label="Key color" hint="Effects are off so the background color stays exact.">
            <Select aria-label="Key color" selectSize="sm" value={b.color} onChange={(e) => onChange({ ...scene, background: { ...b, color: e.target.value } })}>
              {CHROMA_KEYS.map(([v, label]) => (
                <option key={v} value={v}>
                  {label}
                </option>
              ))}
            </Select>
          </PropertyRow>
        )}
        {b.type === "gradient" && (
          <>
            <ColorRow label="Start" value={b.stops[0]!.color} onChange={(color) => onChange({ ...scene, background: { ...b, stops: b.stops.map((s, i) => (i === 0 ? { ...s, color } : s)) } })} />
            <ColorRow label="End" value={b.stops[b.stops.length - 1]!.color} onChange={(color) => onChange({ ...scene, background: { ...b, stops: b.stops.map((s, i) => (i === b.stops.length - 1 ? { ...s, color } : s)) } })} />
            <NumberRow label="Angle" value={b.angle} min={-360} max={360} step={1} onChange={(angle) => onChange({ ...scene, background: { ...b, angle } })} />
          </>
        )}
        {b.type === "shader" && (
          <>
            <ChoiceRow label="Preset" value={b.presetId} options={SHADER_BACKGROUNDS.map((s) => [s.id, s.label] as const)} onChange={(presetId) => onChange({ ...scene, background: shaderBackground(presetId) })} />
            <NumberRow label="Scale" value={Number(b.uniforms.scale ?? 4)} min={0.1} max={30} step={0.1} onChange={(scale) => onChange({ ...scene, background: { ...b, uniforms: { ...b.uniforms, scale } } })} />
            <NumberRow label="Phase" value={Number(b.uniforms.phase ?? 0)} min={0} max={1} step={0.01} onChange={(phase) => onChange({ ...scene, background: { ...b, uniforms: { ...b.uniforms, phase } } })} />
            <ColorRow label="Color A" value={String(b.uniforms.colorA ?? "#020617")} onChange={(colorA) => onChange({ ...scene, background: { ...b, uniforms: { ...b.uniforms, colorA } } })} />
            <ColorRow label="Color B" value={String(b.uniforms.colorB ?? "#2563eb")} onChange={(colorB) => onChange({ ...scene, background: { ...b, uniforms: { ...b.uniforms, colorB } } })} />
          </>
        )}
      </PanelSection>
    </>
  );
}

export function Studio3dInspector(props: Props) {
  const { selection, scene } = props;
  if (selection === "camera") return <CameraInspector {...props} />;
  if (selection === "stage") return <FloorInspector {...props} />;
  if (selection === "post") return <EffectsInspector {...props} />;
  if (typeof selection === "object" && "object" in selection) {
    const object = scene.objects.find((o) => o.id === selection.object);
    if (object) return <ObjectInspector {...props} object={object} />;
  }
  if (typeof selection === "object" && "light" in selection) {
    const light = scene.lights.find((l) => l.id === selection.light);
    if (light) return <LightInspector {...props} light={light} />;
  }
  return <EnvironmentInspector {...props} />;
}
