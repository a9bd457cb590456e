// The inspector column: the primary selection's position, size, rotation and opacity.
import { useEffect, useState } from "react";
import { layerInLanguage } from "../document";
import type { Element, Transform } from "../schema";

export interface InspectorProps {
  element: Element | undefined;
  locale: string;
  primaryLocale: string;
  onChange: (next: Element, group?: string) => void;
  onEndHistoryGroup: () => void;
}

const FIELDS: { key: keyof Transform; label: string; min?: number; max?: number }[] = [
  { key: "x", label: "X" },
  { key: "y", label: "Y" },
  { key: "width", label: "W", min: 1 },
  { key: "height", label: "H", min: 1 },
  { key: "rotation", label: "Rotation" },
];

const round = (n: number) => Math.round(n * 100) / 100;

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
  if (key === "rotation") return { ...box, rotation: ((value % 360) + 360) % 360 };
  return { ...box, [key]: value };
}

function NumberField(props: { label: string; value: number; min?: number; onCommit: (n: number) => void; onDone: () => void }) {
  const [text, setText] = useState(String(round(props.value)));
  useEffect(() => setText(String(round(props.value))), [props.value]);
  return (
    <label style={{ display: "grid", gap: 2, fontSize: 12 }}>
      {props.label}
      <input
        type="number"
        value={text}
        onChange={(e) => {
          setText(e.target.value);
          const n = Number(e.target.value);
          if (e.target.value.trim() !== "" && Number.isFinite(n) && (props.min === undefined || n >= props.min)) props.onCommit(n);
        }}
        onBlur={() => {
          setText(String(round(props.value)));
          props.onDone();
        }}
      />
    </label>
  );
}

export function Inspector({ element, locale, primaryLocale, onChange, onEndHistoryGroup }: InspectorProps) {
  const [aspectLocked, setAspectLocked] = useState(true);
  if (!element) {
    return (
      <aside aria-label="Inspector" style={{ padding: 12, borderLeft: "1px solid #e2e8f0" }}>
        <p>Select an element to edit it.</p>
      </aside>
    );
  }
  const shown = layerInLanguage(element, locale, primaryLocale);
  const isText = element.type === "richText";
  const set = (key: keyof Transform, value: number) => {
    const transform = setGeometry(shown.transform, key, value, aspectLocked && !isText);
    const group = `inspector-${key}-${element.id}`;
    if (locale === primaryLocale) onChange({ ...element, transform }, group);
    else {
      const { opacity: _opacity, ...box } = transform;
      void _opacity;
      onChange({ ...element, localeTransform: { ...element.localeTransform, [locale]: box } }, group);
    }
  };
  return (
    <aside aria-label="Inspector" style={{ padding: 12, borderLeft: "1px solid #e2e8f0", display: "grid", gap: 8, alignContent: "start" }}>
      <h2 style={{ fontSize: 14, margin: 0 }}>{element.name}</h2>
      <div style={{ display: "grid", gridTemplateColumns: "1fr 1fr", gap: 8 }}>
        {FIELDS.filter((f) => !(isText && f.key === "height")).map((f) => (
          <NumberField key={f.key} label={f.label} value={shown.transform[f.key]} {...(f.min !== undefined ? { min: f.min } : {})} onCommit={(n) => set(f.key, n)} onDone={onEndHistoryGroup} />
        ))}
        {isText && <span style={{ fontSize: 12 }}>H Auto</span>}
      </div>
      <label style={{ fontSize: 12 }}>
        <input type="checkbox" checked={aspectLocked && !isText} disabled={isText} onChange={(e) => setAspectLocked(e.target.checked)} /> {aspectLocked ? "Unlock aspect ratio" : "Lock aspect ratio"}
      </label>
    </aside>
  );
}
