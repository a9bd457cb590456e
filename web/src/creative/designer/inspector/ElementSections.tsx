// The single-element inspector's sections: layout, frame, image, crop and fade, shadow, shape,
// blur, blend and arrange.
import { useState } from "react";
import { Button, ColorField, MenuButton, SegmentedControl, Select, Switch } from "../../../kit";
import { layerInLanguage, resetBoxInLanguage, setBoxInLanguage } from "../../document";
import { fullPictureBox } from "../../fills";
import { frameChoices } from "../../frames";
import { BLEND_MODES, type Element, type ElementOf, type Transform } from "../../../shared/design/schema";
import type { DesignTarget } from "../../../shared/design/targets";
import { ALIGN_LABELS, type Alignment, type Restack } from "../arrange";
import { SHAPE_KINDS, SHAPE_LABELS } from "../elementTools";
import { Choice, FillEditor, FlipButtons, Num, Row, Section, ShadowActions } from "./controls";
import { setFadeLength, SIDES, toggleFadeSide, withFrame, type Side } from "./edits";
import { blendLabel, BLURRABLE, CROPPABLE, toggledKey } from "./model";

export interface SectionProps<E extends Element = Element> {
  element: E;
  locale: string;
  primaryLocale: string;
  languageName: (code: string) => string;
  /** Replaces the element; `group` makes a gesture one undo step. */
  onChange: (next: Element, group?: string) => void;
  onEnd: () => void;
}

/** A geometry field set on a box: sizes at least 1, the other side following while the aspect is locked. */
export function setGeometry(box: Transform, key: keyof Transform, value: number, locked: boolean): Transform {
  const ratio = box.width / box.height;
  if (key === "width") {
    const width = Math.max(1, value);
    return { ...box, width, ...(locked ? { height: Math.max(1, width / ratio) } : {}) };
  }
  if (key === "height") {
    const height = Math.max(1, value);
    return { ...box, height, ...(locked ? { width: Math.max(1, height * ratio) } : {}) };
  }
  return { ...box, [key]: value };
}

export function LayoutSection({ element, locale, primaryLocale, languageName, onChange, onEnd }: SectionProps) {
  const [aspectLocked, setAspectLocked] = useState(true);
  const shown = layerInLanguage(element, locale, primaryLocale).transform;
  const isText = element.type === "richText";
  const set = (key: keyof Transform, value: number, group?: string) => {
    if (key === "opacity") {
      onChange({ ...element, transform: { ...element.transform, opacity: value } }, group);
      return;
    }
    onChange(setBoxInLanguage(element, locale, primaryLocale, setGeometry(shown, key, value, aspectLocked && !isText)), group);
  };
  const field = (key: keyof Transform, label: string, min: number, max: number, hint?: string) => (
    <Num label={label} value={shown[key]} min={min} max={max} onChange={(v, g) => set(key, v, g)} onEnd={onEnd} {...(hint ? { hint } : {})} />
  );
  const primaryName = languageName(primaryLocale);
  const follows = !element.localeTransform?.[locale];
  return (
    <Section title="Layout">
      <Row>
        {field("x", "X", -10000, 10000)}
        {field("y", "Y", -10000, 10000)}
        {field("width", "W", 1, 10000)}
        {isText ? <span style={{ fontSize: 12, alignSelf: "center" }}>H Auto</span> : field("height", "H", 1, 10000)}
        {field("rotation", "R", -360, 360, "Rotation")}
        <Num label="O" hint="Opacity" value={element.transform.opacity} factor={100} min={0} max={100} suffix="%" onChange={(v, g) => set("opacity", v, g)} onEnd={onEnd} />
      </Row>
      <Button size="sm" variant="secondary" disabled={isText} aria-pressed={aspectLocked && !isText} onClick={() => setAspectLocked((l) => !l)}>
        {aspectLocked ? "Unlock aspect ratio" : "Lock aspect ratio"}
      </Button>
      {locale !== primaryLocale && (
        <label style={{ display: "flex", gap: 6, alignItems: "center", fontSize: 12 }} title={`Use the position from ${primaryName}`}>
          <Switch
            label={`Follow ${primaryName}`}
            checked={follows}
            onChange={(on) => onChange(on ? resetBoxInLanguage(element, locale) : setBoxInLanguage(element, locale, primaryLocale, shown))}
          />
          Follow {primaryName}
        </label>
      )}
    </Section>
  );
}

export function FrameSection({ element, target, onChange }: SectionProps<ElementOf<"deviceFrame">> & { target: DesignTarget }) {
  const choices = frameChoices(target);
  const hint = target.family === "desktop" ? "Device artwork drawn for this project." : "Device artwork drawn for this project, not by the device makers.";
  return (
    <Section title="Frame" hint={hint}>
      {choices.length === 0 ? (
        <p style={{ fontSize: 12 }}>No frame for {target.label}.</p>
      ) : (
        <div style={{ display: "grid", gridTemplateColumns: "1fr 1fr", gap: 6 }}>
          {choices.map((frame) => (
            <button
              key={frame.id}
              type="button"
              // "iPhone frame": the layers panel's "iPhone" is the element named after it.
              aria-label={`${frame.name.replace(/ portrait$/, "")} frame`}
              aria-pressed={frame.id === element.frameAssetId}
              onClick={() => frame.id !== element.frameAssetId && onChange(withFrame(element, frame))}
              style={{ display: "grid", gap: 2, fontSize: 11, border: frame.id === element.frameAssetId ? "2px solid #fb9f21" : "1px solid #e2e8f0", borderRadius: 6, padding: 4, background: "white" }}
            >
              <img src={frame.assetUrl} alt="" style={{ width: "100%", height: 56, objectFit: "contain" }} />
              {frame.name.replace(/ portrait$/, "")}
            </button>
          ))}
        </div>
      )}
    </Section>
  );
}

const FITS = [
  ["contain", "Contain"],
  ["cover", "Cover"],
  ["fill", "Fill"],
] as const;

export function ImageSection({ element, onChange, onEnd, onOpenAssets }: SectionProps<ElementOf<"image">> & { onOpenAssets: () => void }) {
  return (
    <Section
      title="Image"
      actions={
        <Button size="sm" variant="ghost" onClick={onOpenAssets}>
          Choose image
        </Button>
      }
    >
      <Choice label="Fit" value={element.fit} options={FITS} onChange={(fit) => onChange({ ...element, fit })} />
      <Num label="Radius" hint="Corner radius" value={element.cornerRadius} min={0} max={1000} onChange={(v, g) => onChange({ ...element, cornerRadius: v }, g)} onEnd={onEnd} />
      <FlipButtons flipX={Boolean(element.flipX)} flipY={Boolean(element.flipY)} onToggle={(key) => onChange(toggledKey(element, key))} />
    </Section>
  );
}

type Croppable = ElementOf<"image"> | ElementOf<"video"> | ElementOf<"shape"> | ElementOf<"deviceFrame"> | ElementOf<"scene3d">;
const SIDE_LABELS: Record<Side, string> = { top: "Fade top", right: "Fade right", bottom: "Fade bottom", left: "Fade left" };

export function CropSection({ element, onChange, onEnd, cropping, onToggleCrop }: SectionProps<Croppable> & { cropping: boolean; onToggleCrop: () => void }) {
  const withFade = (fade: Croppable["fade"]): Croppable => {
    const next = { ...element };
    if (fade) next.fade = fade;
    else delete next.fade;
    return next;
  };
  const length = element.fade ? Math.max(...SIDES.map((s) => element.fade![s])) : 0;
  // The element goes back to its whole picture.
  const resetCrop = () => {
    const next = { ...element, transform: { ...element.transform, ...fullPictureBox(element.transform, element.crop!) } };
    delete next.crop;
    onChange(next);
  };
  return (
    <Section
      title="Crop"
      actions={
        element.crop ? (
          <Button size="sm" variant="ghost" onClick={resetCrop}>
            Reset crop
          </Button>
        ) : undefined
      }
    >
      <Button size="sm" variant="secondary" onClick={onToggleCrop}>
        {cropping ? "Done" : "Crop"}
      </Button>
      <div style={{ display: "grid", gridTemplateColumns: "1fr 1fr", gap: 4 }}>
        {SIDES.map((side) => (
          <Button key={side} size="sm" variant="secondary" aria-pressed={(element.fade?.[side] ?? 0) > 0} onClick={() => onChange(withFade(toggleFadeSide(element.fade, side)))}>
            {SIDE_LABELS[side]}
          </Button>
        ))}
      </div>
      <Num label="Fade" hint="Fade length" value={length} factor={100} min={0} max={100} suffix="%" onChange={(v, g) => onChange(withFade(setFadeLength(element.fade, v)), g)} onEnd={onEnd} />
    </Section>
  );
}

const SHADOW = { color: "#000000", opacity: 0.35, blur: 60, offsetX: 0, offsetY: 40 };
const GLOW = { color: "#8a6ff0", opacity: 0.7, blur: 120, offsetX: 0, offsetY: 0 };

export function ShadowSection({ element, onChange, onEnd }: SectionProps<Croppable>) {
  const shadow = element.shadow;
  if (!shadow) {
    const add = (label: string, value: typeof SHADOW) => ({ label, run: () => onChange({ ...element, shadow: { ...value } }) });
    return (
      <Section title="Shadow">
        <MenuButton size="sm" variant="secondary" menuLabel="Add shadow or glow" actions={[add("Shadow", SHADOW), add("Glow", GLOW)]}>
          Add shadow or glow
        </MenuButton>
      </Section>
    );
  }
  const set = (patch: Partial<typeof shadow>, group?: string) => onChange({ ...element, shadow: { ...shadow, ...patch } }, group);
  const removeShadow = () => {
    const next = { ...element };
    delete next.shadow;
    onChange(next);
  };
  return (
    <Section title="Shadow">
      <ShadowActions hidden={Boolean(shadow.hidden)} onToggle={() => onChange({ ...element, shadow: toggledKey(shadow, "hidden") })} onRemove={removeShadow} />
      <ColorField label="Shadow color" value={shadow.color} onChange={(color, g) => set({ color }, g)} onEnd={onEnd} />
      <Row>
        <Num label="Opacity" value={shadow.opacity} factor={100} min={0} max={100} suffix="%" onChange={(v, g) => set({ opacity: v }, g)} onEnd={onEnd} />
        <Num label="Blur" value={shadow.blur} min={0} max={400} onChange={(v, g) => set({ blur: v }, g)} onEnd={onEnd} />
        <Num label="X" value={shadow.offsetX} min={-400} max={400} onChange={(v, g) => set({ offsetX: v }, g)} onEnd={onEnd} />
        <Num label="Y" value={shadow.offsetY} min={-400} max={400} onChange={(v, g) => set({ offsetY: v }, g)} onEnd={onEnd} />
      </Row>
      <label style={{ fontSize: 12, display: "grid", gap: 2 }}>
        Shadow blend
        <Select aria-label="Shadow blend" value={shadow.blendMode ?? "normal"} onChange={(e) => set({ blendMode: e.target.value as (typeof BLEND_MODES)[number] })}>
          {BLEND_MODES.map((mode) => (
            <option key={mode} value={mode}>
              {blendLabel(mode)}
            </option>
          ))}
        </Select>
      </label>
    </Section>
  );
}

export function ShapeSection({ element, onChange, onEnd }: SectionProps<ElementOf<"shape">>) {
  const set = (patch: Partial<ElementOf<"shape">>, group?: string) => onChange({ ...element, ...patch }, group);
  const kind = element.shape;
  const withOptional = (key: "blur" | "backdropBlur", value: number, group?: string) => {
    const next = { ...element };
    if (value > 0) next[key] = value;
    else delete next[key];
    onChange(next, group);
  };
  return (
    <Section title="Shape">
      <SegmentedControl
        ariaLabel="Shape"
        size="sm"
        value={kind}
        options={SHAPE_KINDS.map((k) => ({ value: k, label: SHAPE_LABELS[k] }))}
        onChange={(k) => set({ shape: k })}
      />
      <Row>
        {kind === "rectangle" && <Num label="Radius" value={element.cornerRadius} min={0} max={1000} onChange={(v, g) => set({ cornerRadius: v }, g)} onEnd={onEnd} />}
        {(kind === "blob" || kind === "burst") && (
          <Num label={kind === "blob" ? "Lobes" : "Points"} value={element.points ?? (kind === "blob" ? 6 : 12)} min={3} max={24} onChange={(v, g) => set({ points: Math.round(v) }, g)} onEnd={onEnd} />
        )}
        {(kind === "line" || kind === "arrow" || kind === "grid") && (
          <Num label="Weight" value={element.strokeWidth ?? 4} min={0.5} max={80} step={0.5} precision={1} onChange={(v, g) => set({ strokeWidth: v }, g)} onEnd={onEnd} />
        )}
        {kind === "arrow" && <Num label="Curve" value={element.bend ?? 0.3} factor={100} min={0} max={100} suffix="%" onChange={(v, g) => set({ bend: v }, g)} onEnd={onEnd} />}
        {kind === "grid" && <Num label="Gap" value={element.gap ?? 48} min={4} max={400} onChange={(v, g) => set({ gap: v }, g)} onEnd={onEnd} />}
      </Row>
      <Section title="Blur" hint="Blur softens the shape itself; on an ellipse it makes a glow. Glass blurs what is behind it.">
        <Row>
          <Num label="Blur" hint="Softness" value={element.blur ?? 0} min={0} max={400} onChange={(v, g) => withOptional("blur", v, g)} onEnd={onEnd} />
          <Num label="Glass" hint="Background blur" value={element.backdropBlur ?? 0} min={0} max={200} onChange={(v, g) => withOptional("backdropBlur", v, g)} onEnd={onEnd} />
        </Row>
        {(element.backdropBlur ?? 0) > 0 && element.transform.opacity > 0.99 && <p style={{ fontSize: 12, color: "#b45309" }}>Lower opacity to see the glass.</p>}
      </Section>
      <Section title="Fill">
        <FillEditor label="Fill" fill={element.fill} onChange={(fill, g) => set({ fill }, g)} onEnd={onEnd} />
      </Section>
    </Section>
  );
}

export function BlurSection({ element, onChange, onEnd }: SectionProps) {
  if (!BLURRABLE.has(element.type)) return null;
  const value = (element as { blur?: number }).blur ?? 0;
  return (
    <Section title="Blur">
      <Num
        label="Blur"
        hint="Softness"
        value={value}
        factor={1000}
        precision={1}
        step={0.5}
        min={0}
        max={200}
        onChange={(v, g) => {
          const next = { ...element } as Element & { blur?: number };
          if (v > 0) next.blur = v;
          else delete next.blur;
          onChange(next, g);
        }}
        onEnd={onEnd}
      />
    </Section>
  );
}

export function BlendSection({ element, onChange }: SectionProps) {
  return (
    <Section title="Blend" hint="How colors mix with the layers below.">
      <Select
        aria-label="Blend mode"
        value={element.blendMode ?? "normal"}
        onChange={(e) => {
          const next = { ...element };
          if (e.target.value === "normal") delete next.blendMode;
          else next.blendMode = e.target.value as (typeof BLEND_MODES)[number];
          onChange(next);
        }}
      >
        {BLEND_MODES.map((mode) => (
          <option key={mode} value={mode}>
            {blendLabel(mode)}
          </option>
        ))}
      </Select>
    </Section>
  );
}

/** The six alignment buttons; each one's name says what it moves ("Align left element"), as a text's own alignment shares the words. */
export function AlignButtons({ onAlign, several = false }: { onAlign: (how: Alignment) => void; several?: boolean }) {
  return (
    <div style={{ display: "flex", flexWrap: "wrap", gap: 4 }}>
      {(Object.keys(ALIGN_LABELS) as Alignment[]).map((how) => (
        <Button key={how} size="sm" variant="secondary" aria-label={`${ALIGN_LABELS[how]} ${several ? "elements" : "element"}`} onClick={() => onAlign(how)}>
          {ALIGN_LABELS[how]}
        </Button>
      ))}
    </div>
  );
}

export function ArrangeSection({ onShelf, onAlign, onRestack }: { onShelf: boolean; onAlign: (how: Alignment) => void; onRestack: (how: Restack) => void }) {
  return (
    <Section title="Arrange">
      {!onShelf && <AlignButtons onAlign={onAlign} />}
      <div style={{ display: "flex", gap: 4 }}>
        <Button size="sm" variant="secondary" onClick={() => onRestack("backward")}>
          Send backward
        </Button>
        <Button size="sm" variant="secondary" onClick={() => onRestack("forward")}>
          Bring forward
        </Button>
      </div>
    </Section>
  );
}

export const isCroppable = (e: Element): e is Croppable => CROPPABLE.has(e.type);
