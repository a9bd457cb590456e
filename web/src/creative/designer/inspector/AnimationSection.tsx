// The element "Animation" section, the artboard "Camera" section and the easing picker.
import { useState } from "react";
import { Button, ColorField, Select, Switch } from "../../../kit";
import { layerAnimation, type Artboard, type ArtboardMotion, type Easing, type Element, type Keyframe, type LayerAnimation } from "../../../shared/design/schema";
import { withDepth, type AnimationClock } from "../animation";
import { ease } from "../../easing";
import { Num, Row, Section } from "./controls";
import { addCameraKey, addElementKey, changeKey, chooseEnter, chooseExit, chooseLoop, withAnimation, withCamera } from "./animationEdits";

const ENTER_PRESETS = layerAnimation.shape.enter.unwrap().shape.preset.options;
const LOOP_PRESETS = layerAnimation.shape.loop.unwrap().shape.preset.options;
const REVEAL_FROM = layerAnimation.shape.revealFrom.unwrap().options;
const BUILTIN_EASINGS = ["linear", "ease-in", "ease-out", "ease-in-out", "back", "bounce"];

const label = (name: string) => (name.charAt(0).toUpperCase() + name.slice(1)).replace(/-/g, " ");

type Kind = "default" | "named" | "cubicBezier" | "spring" | "steps" | "curve";
const kindOf = (e: Easing | undefined): Kind => (e === undefined ? "default" : typeof e === "string" ? "named" : "cubicBezier" in e ? "cubicBezier" : "spring" in e ? "spring" : "steps" in e ? "steps" : "curve");

export function EasingPicker({ value, fallback, named, onChange, onEnd }: { value: Easing | undefined; fallback: string; named: readonly string[]; onChange: (e: Easing | undefined, group?: string) => void; onEnd: () => void }) {
  const kind = kindOf(value);
  const selectValue = kind === "named" ? `name:${value as string}` : kind;
  const choose = (v: string) => {
    if (v === "default") onChange(undefined);
    else if (v.startsWith("name:")) onChange(v.slice(5));
    else if (v === "cubicBezier") onChange({ cubicBezier: [0.25, 0.1, 0.25, 1] });
    else if (v === "spring") onChange({ spring: { stiffness: 170, damping: 14 } });
    else if (v === "steps") onChange({ steps: 4 });
  };
  return (
    <div style={{ display: "grid", gap: 4 }}>
      <Select aria-label="Easing" value={selectValue} onChange={(e) => choose(e.target.value)}>
        <option value="default">{`Default (${label(fallback)})`}</option>
        {[...BUILTIN_EASINGS, ...named].map((name) => (
          <option key={name} value={`name:${name}`}>
            {label(name)}
          </option>
        ))}
        <option value="cubicBezier">Custom curve</option>
        <option value="spring">Spring</option>
        <option value="steps">Steps</option>
        {kind === "curve" && <option value="curve">Drawn curve</option>}
      </Select>
      {value && typeof value === "object" && "cubicBezier" in value && (
        <CurveEditor points={value.cubicBezier} onChange={(points, g) => onChange({ cubicBezier: points }, g)} onEnd={onEnd} />
      )}
      {value && typeof value === "object" && "cubicBezier" in value && (
        <Row>
          {value.cubicBezier.map((n, i) => (
            <Num
              key={i}
              label={["X1", "Y1", "X2", "Y2"][i]!}
              value={n}
              precision={2}
              step={0.01}
              min={i % 2 === 0 ? 0 : -2}
              max={i % 2 === 0 ? 1 : 3}
              onChange={(v, g) => onChange({ cubicBezier: value.cubicBezier.map((m, j) => (j === i ? round2(v) : m)) as Bezier }, g)}
              onEnd={onEnd}
            />
          ))}
        </Row>
      )}
      {value && typeof value === "object" && "spring" in value && <EasingPreview easing={value} />}
      {value && typeof value === "object" && "curve" in value && <EasingPreview easing={value} />}
      {value && typeof value === "object" && "spring" in value && (
        <Row>
          <Num label="Stiff" hint="Stiffness: higher is snappier" value={value.spring.stiffness} min={1} max={2000} onChange={(v, g) => onChange({ spring: { ...value.spring, stiffness: v } }, g)} onEnd={onEnd} />
          <Num label="Damp" hint="Damping: lower bounces more" value={value.spring.damping} min={0} max={200} onChange={(v, g) => onChange({ spring: { ...value.spring, damping: v } }, g)} onEnd={onEnd} />
          <Num label="Mass" value={value.spring.mass ?? 1} min={0.05} max={50} step={0.1} precision={2} onChange={(v, g) => onChange({ spring: { ...value.spring, mass: v } }, g)} onEnd={onEnd} />
        </Row>
      )}
      {value && typeof value === "object" && "steps" in value && (
        <Num label="Steps" value={value.steps} min={1} max={120} onChange={(v, g) => onChange({ steps: Math.round(v) }, g)} onEnd={onEnd} />
      )}
    </div>
  );
}

type Bezier = [number, number, number, number];
const round2 = (n: number) => Math.round(n * 100) / 100;
/** Curve space to the 120-unit square: x 0..1 over 14..106, y −0.25..1.25 visible. */
const toSquare = (x: number, y: number) => ({ x: 14 + x * 92, y: 120 - 14 - ((y + 0.25) / 1.5) * 92 });
export const fromSquare = (sx: number, sy: number) => ({
  x: round2(Math.min(1, Math.max(0, (sx - 14) / 92))),
  y: round2(Math.min(3, Math.max(-2, ((120 - 14 - sy) / 92) * 1.5 - 0.25))),
});

/** The easing sampled at 61 points from 0 to 1. */
function EasingPreview({ easing }: { easing: Easing }) {
  const points = Array.from({ length: 61 }, (_, i) => {
    const p = toSquare(i / 60, ease(easing, i / 60));
    return `${p.x},${p.y}`;
  }).join(" ");
  return (
    <svg viewBox="0 0 120 120" width={120} height={120} role="img" aria-label="Easing preview" style={{ background: "#f8fafc", borderRadius: 6 }}>
      <polyline points={points} fill="none" stroke="#7c5cff" strokeWidth={2} />
    </svg>
  );
}

/** The custom curve with its two control points dragged by the pointer. */
function CurveEditor({ points, onChange, onEnd }: { points: Bezier; onChange: (points: Bezier, group: string) => void; onEnd: () => void }) {
  const [drag, setDrag] = useState<{ handle: 0 | 1; group: string } | null>(null);
  const a = toSquare(points[0], points[1]);
  const b = toSquare(points[2], points[3]);
  const start = toSquare(0, 0);
  const end = toSquare(1, 1);
  return (
    <svg
      viewBox="0 0 120 120"
      width={120}
      height={120}
      role="img"
      aria-label="Custom curve"
      style={{ background: "#f8fafc", borderRadius: 6, touchAction: "none" }}
      onPointerMove={(e) => {
        if (!drag) return;
        const r = e.currentTarget.getBoundingClientRect();
        const p = fromSquare(((e.clientX - r.left) / r.width) * 120, ((e.clientY - r.top) / r.height) * 120);
        const next: Bezier = drag.handle === 0 ? [p.x, p.y, points[2], points[3]] : [points[0], points[1], p.x, p.y];
        onChange(next, drag.group);
      }}
      onPointerUp={() => {
        if (!drag) return;
        setDrag(null);
        onEnd();
      }}
    >
      <path d={`M ${start.x} ${start.y} C ${a.x} ${a.y}, ${b.x} ${b.y}, ${end.x} ${end.y}`} fill="none" stroke="#7c5cff" strokeWidth={2} />
      <line x1={start.x} y1={start.y} x2={a.x} y2={a.y} stroke="#94a3b8" />
      <line x1={end.x} y1={end.y} x2={b.x} y2={b.y} stroke="#94a3b8" />
      {[a, b].map((p, i) => (
        <circle
          key={i}
          cx={p.x}
          cy={p.y}
          r={5}
          fill="#fb9f21"
          onPointerDown={(e) => {
            e.currentTarget.ownerSVGElement?.setPointerCapture?.(e.pointerId);
            setDrag({ handle: i as 0 | 1, group: `curve-${crypto.randomUUID()}` });
          }}
        />
      ))}
    </svg>
  );
}

const KEY_FIELDS: { key: keyof Keyframe; label: string; factor: number; min: number; max: number; rest: number; precision?: number; suffix?: string }[] = [
  { key: "dx", label: "X", factor: 100, min: -400, max: 400, rest: 0, precision: 1, suffix: "%" },
  { key: "dy", label: "Y", factor: 100, min: -400, max: 400, rest: 0, precision: 1, suffix: "%" },
  { key: "scale", label: "Scale", factor: 100, min: 0, max: 2000, rest: 1, suffix: "%" },
  { key: "scaleX", label: "W", factor: 100, min: -2000, max: 2000, rest: 1, suffix: "%" },
  { key: "scaleY", label: "H", factor: 100, min: -2000, max: 2000, rest: 1, suffix: "%" },
  { key: "rotation", label: "Turn", factor: 1, min: -36000, max: 36000, rest: 0, suffix: "°" },
  { key: "skewX", label: "Skew", factor: 1, min: -80, max: 80, rest: 0, suffix: "°" },
  { key: "opacity", label: "Alpha", factor: 100, min: 0, max: 100, rest: 1, suffix: "%" },
  { key: "blur", label: "Blur", factor: 1000, min: 0, max: 200, rest: 0, precision: 1 },
  { key: "brightness", label: "Light", factor: 100, min: 0, max: 400, rest: 1, suffix: "%" },
  { key: "reveal", label: "Show", factor: 100, min: 0, max: 100, rest: 1, suffix: "%" },
];

type TextAnim = NonNullable<LayerAnimation["text"]>;
const TEXT_UNITS: [TextAnim["by"] | "", string][] = [
  ["", "Text all at once"],
  ["char", "Letter by letter"],
  ["word", "Word by word"],
  ["line", "Line by line"],
];
const TEXT_ORDERS: [NonNullable<TextAnim["order"]>, string][] = [
  ["forward", "Forward"],
  ["reverse", "Reverse"],
  ["center", "From middle"],
  ["random", "Random"],
];

/** Texts entering by letter, word or line. */
function TextUnitFields({ animation, named, set, onEnd }: { animation: LayerAnimation; named: readonly string[]; set: (next: LayerAnimation, group?: string) => void; onEnd: () => void }) {
  const text = animation.text;
  const put = (patch: Partial<TextAnim>, group?: string) => set({ ...animation, text: { ...text!, ...patch } }, group);
  const enter = text?.enter ?? { preset: "rise" as const, duration: 0.5 };
  return (
    <>
      <Select
        aria-label="Text unit"
        value={text?.by ?? ""}
        onChange={(e) => {
          const by = e.target.value as TextAnim["by"] | "";
          if (!by) set({ ...animation, text: undefined });
          else set({ ...animation, text: text ? { ...text, by } : { by, stagger: 0.05, enter: { preset: "rise", duration: 0.5 } } });
        }}
      >
        {TEXT_UNITS.map(([value, text]) => (
          <option key={value} value={value}>
            {text}
          </option>
        ))}
      </Select>
      {text && (
        <>
          <Row>
            <Num label="Start" value={text.at ?? 0} min={0} max={60} step={0.1} precision={1} suffix="s" onChange={(v, g) => put({ at: v }, g)} onEnd={onEnd} />
            <Num label="Gap" hint="Seconds between one and the next" value={text.stagger} min={0} max={5} step={0.01} precision={2} suffix="s" onChange={(v, g) => put({ stagger: v }, g)} onEnd={onEnd} />
          </Row>
          <Select aria-label="Order" value={text.order ?? "forward"} onChange={(e) => put({ order: e.target.value as TextAnim["order"] })}>
            {TEXT_ORDERS.map(([value, text]) => (
              <option key={value} value={value}>
                {text}
              </option>
            ))}
          </Select>
          <Select aria-label="Each one enters" value={enter.preset} onChange={(e) => put({ enter: { ...enter, preset: e.target.value as typeof enter.preset } })}>
            {ENTER_PRESETS.map((p) => (
              <option key={p} value={p}>
                {label(p)}
              </option>
            ))}
          </Select>
          <Num label="For" value={enter.duration} min={0.05} max={10} step={0.05} precision={2} suffix="s" onChange={(v, g) => put({ enter: { ...enter, duration: v } }, g)} onEnd={onEnd} />
          <EasingPicker value={enter.easing} fallback="ease-out" named={named} onChange={(easing, g) => put({ enter: { ...enter, easing } }, g)} onEnd={onEnd} />
        </>
      )}
    </>
  );
}

export interface AnimationSectionProps {
  element: Element;
  artboard: Artboard;
  clock: AnimationClock;
  onChange: (next: Element, group?: string) => void;
  onEnd: () => void;
}

function KeyChips({ keys, selected, onSelect }: { keys: readonly { t: number }[]; selected: number | null; onSelect: (i: number | null) => void }) {
  return (
    <div style={{ display: "flex", gap: 4, flexWrap: "wrap" }}>
      {keys.map((k, i) => (
        <Button key={i} size="sm" variant="secondary" aria-pressed={selected === i} onClick={() => onSelect(selected === i ? null : i)}>
          {`${k.t.toFixed(1)}s`}
        </Button>
      ))}
    </div>
  );
}

export function AnimationSection({ element, artboard, clock, onChange, onEnd }: AnimationSectionProps) {
  const [selectedKey, setSelectedKey] = useState<number | null>(null);
  const animation: LayerAnimation = element.animation ?? {};
  const duration = artboard.motion?.duration ?? 8;
  const named = Object.keys(artboard.motion?.easings ?? {});
  const set = (next: LayerAnimation, group?: string) => onChange(withAnimation(element, next), group);
  const keys = animation.keyframes ?? [];
  const key = selectedKey !== null ? keys[selectedKey] : undefined;
  const seekTo = (t: number) => clock.seek(artboard.id, duration, t);
  const timing = (which: "enter" | "exit", fallback: string) => {
    const value = animation[which];
    if (!value) return null;
    const put = (patch: Partial<typeof value>, group?: string) => set({ ...animation, [which]: { ...value, ...patch } }, group);
    return (
      <>
        <Row>
          <Num label="At" hint="Seconds into the animation" value={value.at} min={0} max={duration} step={0.1} precision={1} suffix="s" onChange={(v, g) => put({ at: v }, g)} onEnd={onEnd} />
          <Num label="For" hint="How long it takes" value={value.duration} min={0.1} max={10} step={0.1} precision={1} suffix="s" onChange={(v, g) => put({ duration: v }, g)} onEnd={onEnd} />
        </Row>
        <EasingPicker value={value.easing} fallback={fallback} named={named} onChange={(easing, g) => put({ easing }, g)} onEnd={onEnd} />
      </>
    );
  };
  return (
    <Section title="Animation" hint="Plays while the artboard animates.">
      <Select aria-label="Enter" value={animation.enter?.preset ?? ""} onChange={(e) => set(chooseEnter(animation, (e.target.value || null) as never))}>
        <option value="">No entrance</option>
        {ENTER_PRESETS.map((p) => (
          <option key={p} value={p}>
            {label(p)}
          </option>
        ))}
      </Select>
      {timing("enter", "ease-out")}
      <Select aria-label="Loop" value={animation.loop?.preset ?? ""} onChange={(e) => set(chooseLoop(animation, (e.target.value || null) as never))}>
        <option value="">No loop</option>
        {LOOP_PRESETS.map((p) => (
          <option key={p} value={p}>
            {label(p)}
          </option>
        ))}
      </Select>
      {animation.loop && (
        <Row>
          <Num label="Cycle" hint="Seconds per cycle" value={animation.loop.period} min={0.2} max={30} step={0.1} precision={1} suffix="s" onChange={(v, g) => set({ ...animation, loop: { ...animation.loop!, period: v } }, g)} onEnd={onEnd} />
          <Num label="Amount" value={animation.loop.amount} factor={100} min={0} max={100} suffix="%" onChange={(v, g) => set({ ...animation, loop: { ...animation.loop!, amount: v } }, g)} onEnd={onEnd} />
        </Row>
      )}
      <Select aria-label="Exit" value={animation.exit?.preset ?? ""} onChange={(e) => set(chooseExit(animation, (e.target.value || null) as never, duration))}>
        <option value="">No exit</option>
        {ENTER_PRESETS.map((p) => (
          <option key={p} value={p}>
            {label(p)}
          </option>
        ))}
      </Select>
      {timing("exit", "ease-in")}
      <Section title="Keyframes" hint="Stop the timeline at a moment and move, turn or resize the layer, or add one here and set its values.">
        <div style={{ display: "flex", gap: 4 }}>
          <Button
            size="sm"
            variant="secondary"
            onClick={() => {
              const added = addElementKey(keys, clock.state?.surfaceId === artboard.id ? clock.state.time : 0);
              set({ ...animation, keyframes: added.keys });
              setSelectedKey(added.index);
            }}
          >
            Add keyframe here
          </Button>
          {keys.length > 0 && (
            <Button size="sm" variant="danger" onClick={() => (set({ ...animation, keyframes: [] }), setSelectedKey(null))}>
              Remove keyframes
            </Button>
          )}
        </div>
        {keys.length === 0 ? (
          <p style={{ fontSize: 12, margin: 0 }}>None yet</p>
        ) : (
          <KeyChips
            keys={keys}
            selected={selectedKey}
            onSelect={(i) => {
              setSelectedKey(i);
              if (i !== null) seekTo(keys[i]!.t);
            }}
          />
        )}
        {key && selectedKey !== null && (
          <>
            <Row>
              <Num label="Time" value={key.t} min={0} max={duration} step={0.1} precision={2} onChange={(v, g) => {
                const moved = changeKey(keys, selectedKey, { t: v });
                set({ ...animation, keyframes: moved.keys }, g);
                setSelectedKey(moved.index);
              }} onEnd={onEnd} />
              <Button size="sm" variant="secondary" onClick={() => (set({ ...animation, keyframes: keys.filter((_, i) => i !== selectedKey) }), setSelectedKey(null))}>
                Remove keyframe
              </Button>
            </Row>
            <Row>
              {KEY_FIELDS.map((f) => (
                <Num
                  key={f.key}
                  label={f.label}
                  value={(key[f.key] as number | undefined) ?? f.rest}
                  factor={f.factor}
                  min={f.min}
                  max={f.max}
                  {...(f.precision !== undefined ? { precision: f.precision } : {})}
                  {...(f.suffix ? { suffix: f.suffix } : {})}
                  onChange={(v, g) => set({ ...animation, keyframes: changeKey(keys, selectedKey, { [f.key]: v }).keys }, g)}
                  onEnd={onEnd}
                />
              ))}
            </Row>
            <ColorField label="Keyframe color" tag="Tint" value={key.color ?? "#ffffff"} onChange={(color, g) => set({ ...animation, keyframes: changeKey(keys, selectedKey, { color }).keys }, g)} onEnd={onEnd} />
            {key.color && (
              <Num label="Tint" value={key.colorAmount ?? 1} factor={100} min={0} max={100} suffix="%" onChange={(v, g) => set({ ...animation, keyframes: changeKey(keys, selectedKey, { colorAmount: v }).keys }, g)} onEnd={onEnd} />
            )}
            <EasingPicker value={key.easing} fallback="ease-in-out" named={named} onChange={(easing, g) => set({ ...animation, keyframes: changeKey(keys, selectedKey, { easing }).keys }, g)} onEnd={onEnd} />
          </>
        )}
      </Section>
      <Select aria-label="Reveal from" value={animation.revealFrom ?? "left"} onChange={(e) => set({ ...animation, revealFrom: e.target.value as LayerAnimation["revealFrom"] })}>
        {REVEAL_FROM.map((d) => (
          <option key={d} value={d}>{`Reveal ${d}`}</option>
        ))}
      </Select>
      <Num label="Depth" hint="How it moves with the camera: 1 normal, less is farther, more is nearer" value={element.depth ?? 1} min={0} max={4} step={0.1} precision={1} onChange={(v, g) => onChange(withDepth(element, v), g)} onEnd={onEnd} />
      <label style={{ display: "flex", gap: 6, alignItems: "center", fontSize: 12 }}>
        <Switch label="Face the path" checked={Boolean(animation.orientToPath)} onChange={(on) => set({ ...animation, orientToPath: on ? true : undefined })} />
        Face the path
      </label>
      {element.type === "richText" && <TextUnitFields animation={animation} named={named} set={set} onEnd={onEnd} />}
    </Section>
  );
}

export interface CameraSectionProps {
  artboard: Artboard;
  clock: AnimationClock;
  onChange: (motion: ArtboardMotion, group?: string) => void;
  onEnd: () => void;
}

export function CameraSection({ artboard, clock, onChange, onEnd }: CameraSectionProps) {
  const [selected, setSelected] = useState<number | null>(null);
  const motion = artboard.motion!;
  const keys = motion.camera ?? [];
  const key = selected !== null ? keys[selected] : undefined;
  const named = Object.keys(motion.easings ?? {});
  const put = (patch: Partial<(typeof keys)[number]>, group?: string) => {
    const changed = changeKey(keys, selected!, patch);
    onChange(withCamera(motion, changed.keys), group);
    setSelected(changed.index);
  };
  return (
    <Section title="Camera" hint="Moves, zooms and turns the whole artboard. Layers with a depth below 1 drift less.">
      <Button
        size="sm"
        variant="secondary"
        onClick={() => {
          const added = addCameraKey(keys, clock.state?.surfaceId === artboard.id ? clock.state.time : 0);
          onChange(withCamera(motion, added.keys));
          setSelected(added.index);
        }}
      >
        Add camera keyframe here
      </Button>
      {keys.length === 0 ? (
        <p style={{ fontSize: 12, margin: 0 }}>Still</p>
      ) : (
        <KeyChips
          keys={keys}
          selected={selected}
          onSelect={(i) => {
            setSelected(i);
            if (i !== null) clock.seek(artboard.id, motion.duration, keys[i]!.t);
          }}
        />
      )}
      {key && selected !== null && (
        <>
          <Row>
            <Num label="Time" value={key.t} min={0} max={motion.duration} step={0.1} precision={2} onChange={(v, g) => put({ t: v }, g)} onEnd={onEnd} />
            <Button size="sm" variant="secondary" onClick={() => (onChange(withCamera(motion, keys.filter((_, i) => i !== selected))), setSelected(null))}>
              Remove camera keyframe
            </Button>
            <Num label="X" value={key.x ?? 0} factor={100} min={-200} max={200} precision={1} suffix="%" onChange={(v, g) => put({ x: v }, g)} onEnd={onEnd} />
            <Num label="Y" value={key.y ?? 0} factor={100} min={-200} max={200} precision={1} suffix="%" onChange={(v, g) => put({ y: v }, g)} onEnd={onEnd} />
            <Num label="Zoom" value={key.zoom ?? 1} factor={100} min={10} max={1000} suffix="%" onChange={(v, g) => put({ zoom: v }, g)} onEnd={onEnd} />
            <Num label="Turn" value={key.rotation ?? 0} min={-360} max={360} suffix="°" onChange={(v, g) => put({ rotation: v }, g)} onEnd={onEnd} />
          </Row>
          <EasingPicker value={key.easing} fallback="ease-in-out" named={named} onChange={(easing, g) => put({ easing }, g)} onEnd={onEnd} />
        </>
      )}
    </Section>
  );
}
