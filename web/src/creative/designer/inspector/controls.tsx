// Small building blocks of the inspector: sections, number fields with a display factor, the
// fill editor with its gradient stop bar.
import { useState, type KeyboardEvent, type PointerEvent, type ReactNode } from "react";
import { Button, ColorField, ScrubNumberField, SegmentedControl, Select } from "../../../kit";
import type { Fill } from "../../../shared/design/schema";
import { addStop, changeStop, colourAt, removeStop, switchFillKind, widestGapMiddle, type FillKind } from "./edits";

export function Section({ title, hint, actions, children }: { title: string; hint?: string; actions?: ReactNode; children: ReactNode }) {
  return (
    <section aria-label={title} style={{ display: "grid", gap: 6, paddingBottom: 10, borderBottom: "1px solid #e2e8f0" }}>
      <header style={{ display: "flex", flexWrap: "wrap", alignItems: "center", gap: 6 }}>
        <h3 style={{ fontSize: 12, margin: 0, flex: "1 0 auto" }} title={hint}>
          {title}
        </h3>
        {actions}
      </header>
      {children}
    </section>
  );
}

export const Row = ({ children }: { children: ReactNode }) => <div style={{ display: "grid", gridTemplateColumns: "1fr 1fr", gap: 6 }}>{children}</div>;

export interface NumProps {
  label: string;
  value: number;
  onChange: (value: number, group?: string) => void;
  onEnd: () => void;
  min?: number;
  max?: number;
  step?: number;
  scrubStep?: number;
  /** Shown value = model value × factor. */
  factor?: number;
  precision?: number;
  suffix?: string;
  hint?: string;
}

/** A scrubbable number field over a model value shown times a factor (×100 for percent). */
export function Num({ label, value, onChange, onEnd, min, max, step = 1, scrubStep, factor = 1, precision, suffix, hint }: NumProps) {
  const shown = precision === undefined ? Math.round(value * factor) : Number((value * factor).toFixed(precision));
  return (
    <ScrubNumberField
      label={label}
      value={shown}
      onChange={(v, group) => onChange(v / factor, group)}
      onScrubEnd={onEnd}
      step={step}
      {...(min !== undefined ? { min } : {})}
      {...(max !== undefined ? { max } : {})}
      {...(scrubStep !== undefined ? { scrubStep } : {})}
      {...(precision !== undefined ? { precision } : {})}
      {...(suffix ? { suffix } : {})}
      {...(hint ? { hint } : {})}
    />
  );
}

const KIND_OPTIONS: { value: FillKind; label: string }[] = [
  { value: "solid", label: "Solid" },
  { value: "linear-gradient", label: "Linear" },
  { value: "radial-gradient", label: "Radial" },
];

type Gradient = Exclude<Fill, { kind: "solid" }>;

function gradientCss(fill: Gradient): string {
  return `linear-gradient(90deg, ${[...fill.stops].sort((a, b) => a.offset - b.offset).map((s) => `${s.color} ${s.offset * 100}%`).join(", ")})`;
}

export interface FillEditorProps {
  label: string;
  fill: Fill;
  onChange: (fill: Fill, group?: string) => void;
  onEnd: () => void;
}

/** Solid colour or gradient, with a stop bar for gradients (2 to 8 stops). */
export function FillEditor({ label, fill, onChange, onEnd }: FillEditorProps) {
  const [selected, setSelected] = useState(0);
  const apply = (result: { fill: Gradient; selected: number } | null, group?: string) => {
    if (!result) return;
    setSelected(result.selected);
    onChange(result.fill, group);
  };
  const [dragGroup, setDragGroup] = useState<string | null>(null);
  const offsetOf = (e: PointerEvent<HTMLElement>) => {
    const r = e.currentTarget.getBoundingClientRect();
    return r.width > 0 ? Math.min(1, Math.max(0, (e.clientX - r.left) / r.width)) : 0;
  };

  let body: ReactNode;
  if (fill.kind === "solid") {
    body = <ColorField label="Color" value={fill.color} onChange={(color, group) => onChange({ kind: "solid", color }, group)} onEnd={onEnd} />;
  } else {
    const index = Math.min(selected, fill.stops.length - 1);
    const stop = fill.stops[index]!;
    const onStopKey = (e: KeyboardEvent, i: number) => {
      const step = e.shiftKey ? 0.1 : 0.01;
      if (e.key === "ArrowLeft" || e.key === "ArrowRight") {
        e.preventDefault();
        apply(changeStop(fill, i, { offset: fill.stops[i]!.offset + (e.key === "ArrowLeft" ? -step : step) }));
      } else if (e.key === "Backspace" || e.key === "Delete") {
        e.preventDefault();
        e.stopPropagation();
        apply(removeStop(fill, i));
      }
    };
    body = (
      <>
        <div
          role="presentation"
          title="Click to add a color"
          style={{ position: "relative", height: 18, margin: "0 6px", borderRadius: 4, background: gradientCss(fill), cursor: "copy" }}
          onClick={(e) => {
            if (e.target !== e.currentTarget) return;
            const offset = offsetOf(e as unknown as PointerEvent<HTMLElement>);
            apply(addStop(fill, offset, colourAt(fill.stops, offset)));
          }}
          onPointerMove={(e) => {
            if (!dragGroup) return;
            apply(changeStop(fill, index, { offset: offsetOf(e) }), dragGroup);
          }}
          onPointerUp={() => {
            if (!dragGroup) return;
            setDragGroup(null);
            onEnd();
          }}
        >
          {fill.stops.map((s, i) => (
            <button
              key={i}
              type="button"
              aria-label={`Stop ${i + 1}`}
              aria-pressed={i === index}
              onKeyDown={(e) => onStopKey(e, i)}
              onPointerDown={(e) => {
                setSelected(i);
                e.currentTarget.parentElement?.setPointerCapture?.(e.pointerId);
                setDragGroup(`stop-${crypto.randomUUID()}`);
              }}
              style={{
                position: "absolute",
                left: `calc(${s.offset * 100}% - 6px)`,
                top: 2,
                width: 12,
                height: 14,
                padding: 0,
                borderRadius: 3,
                background: s.color,
                border: i === index ? "2px solid #fb9f21" : "1px solid #ffffff",
              }}
            />
          ))}
        </div>
        <div style={{ display: "flex", gap: 6 }}>
          <Button size="sm" variant="secondary" disabled={fill.stops.length >= 8} onClick={() => apply(addStop(fill, widestGapMiddle(fill.stops), colourAt(fill.stops, widestGapMiddle(fill.stops))))}>
            Add color
          </Button>
          <Button size="sm" variant="secondary" disabled={fill.stops.length <= 2} onClick={() => apply(removeStop(fill, index))}>
            Remove color
          </Button>
        </div>
        <ColorField label={`Stop ${index + 1} color`} value={stop.color} onChange={(color, group) => apply(changeStop(fill, index, { color }), group)} onEnd={onEnd} />
        <Row>
          <Num label="Pos" value={stop.offset} factor={100} min={0} max={100} suffix="%" onChange={(v, g) => apply(changeStop(fill, index, { offset: v }), g)} onEnd={onEnd} />
          {fill.kind === "linear-gradient" ? (
            <Num label="Angle" value={fill.angle} min={-360} max={360} suffix="°" onChange={(v, g) => onChange({ ...fill, angle: v }, g)} onEnd={onEnd} />
          ) : (
            <Num label="R" hint="Radius" value={fill.radius} factor={100} min={1} max={200} suffix="%" onChange={(v, g) => onChange({ ...fill, radius: v }, g)} onEnd={onEnd} />
          )}
        </Row>
        {fill.kind === "radial-gradient" && (
          <Row>
            <Num label="X" value={fill.centerX} factor={100} min={0} max={100} suffix="%" onChange={(v, g) => onChange({ ...fill, centerX: v }, g)} onEnd={onEnd} />
            <Num label="Y" value={fill.centerY} factor={100} min={0} max={100} suffix="%" onChange={(v, g) => onChange({ ...fill, centerY: v }, g)} onEnd={onEnd} />
          </Row>
        )}
      </>
    );
  }
  return (
    <div role="group" aria-label={label} style={{ display: "grid", gap: 6 }}>
      <SegmentedControl<FillKind> ariaLabel={`${label} kind`} size="sm" value={fill.kind} options={KIND_OPTIONS} onChange={(kind) => onChange(switchFillKind(fill, kind))} />
      {body}
    </div>
  );
}

/** "Hide shadow"/"Show shadow" and "Remove shadow". */
export function ShadowActions({ hidden, onToggle, onRemove }: { hidden: boolean; onToggle: () => void; onRemove: () => void }) {
  return (
    <div style={{ display: "flex", gap: 6 }}>
      <Button size="sm" variant="secondary" onClick={onToggle}>
        {hidden ? "Show shadow" : "Hide shadow"}
      </Button>
      <Button size="sm" variant="secondary" onClick={onRemove}>
        Remove shadow
      </Button>
    </div>
  );
}

/** A select of fixed options given as [value, label] pairs. */
export function Choice<V extends string>({ label, value, options, onChange }: { label: string; value: V; options: readonly (readonly [V, string])[]; onChange: (value: V) => void }) {
  return (
    <Select aria-label={label} value={value} onChange={(e) => onChange(e.target.value as V)}>
      {options.map(([v, text]) => (
        <option key={v} value={v}>
          {text}
        </option>
      ))}
    </Select>
  );
}

/** "Flip horizontally" and "Flip vertically": each sets its flag or removes it. */
export function FlipButtons({ flipX, flipY, onToggle }: { flipX: boolean; flipY: boolean; onToggle: (key: "flipX" | "flipY") => void }) {
  return (
    <div style={{ display: "flex", gap: 6 }}>
      <Button size="sm" variant="secondary" aria-pressed={flipX} onClick={() => onToggle("flipX")}>
        Flip horizontally
      </Button>
      <Button size="sm" variant="secondary" aria-pressed={flipY} onClick={() => onToggle("flipY")}>
        Flip vertically
      </Button>
    </div>
  );
}
