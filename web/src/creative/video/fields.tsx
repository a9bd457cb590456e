// Small form fields of the video editor's panels.
import { useId, type ReactNode } from "react";
import { ColorField, Field, Select, TextArea, TextInput } from "../../kit";
import { appStoreLocaleName, playLocaleName } from "../../shared/stores/storeLocales";

/** A number taken once typed (Enter or leaving the field) and clamped to its range. */
export function NumberField({
  label,
  value,
  min,
  max,
  step,
  disabled,
  onCommit,
}: {
  label: string;
  value: number;
  min: number;
  max: number;
  step: number;
  disabled?: boolean;
  onCommit(value: number): void;
}) {
  const commit = (text: string) => {
    const n = Number(text);
    if (text.trim() === "" || !Number.isFinite(n)) return;
    const clamped = Math.min(max, Math.max(min, n));
    if (Math.abs(clamped - value) > 1e-9) onCommit(clamped);
  };
  return (
    <Field label={label}>
      <TextInput
        key={value}
        type="number"
        min={min}
        max={max}
        step={step}
        disabled={disabled}
        defaultValue={Math.round(value * 1000) / 1000}
        onBlur={(e) => commit(e.currentTarget.value)}
        onKeyDown={(e) => {
          if (e.key === "Enter") commit(e.currentTarget.value);
        }}
      />
    </Field>
  );
}

/** A range slider shown as a percentage. */
export function PercentSlider({ label, value, onChange }: { label: string; value: number; onChange(value: number): void }) {
  return <RangeField label={label} value={value} min={0} max={1} step={0.05} onChange={onChange} format={(v) => `${Math.round(v * 100)}%`} />;
}

export function RangeField({
  label,
  value,
  min,
  max,
  step,
  onChange,
  format,
}: {
  label: string;
  value: number;
  min: number;
  max: number;
  step: number;
  onChange(value: number): void;
  format?: (value: number) => string;
}) {
  const id = useId();
  return (
    <div className="tv-field">
      <div className="tv-field-label-row">
        <label className="tv-field-label" htmlFor={id}>
          {label}
        </label>
      </div>
      <div className="tv-slider">
        <input id={id} type="range" min={min} max={max} step={step} value={value} onChange={(e) => onChange(Number(e.currentTarget.value))} />
        <span className="tv-slider-readout">{format ? format(value) : String(value)}</span>
      </div>
    </div>
  );
}

/** A colour field under its caption; the field's swatch and hex input carry the name. */
export function ColorChoice({ label, value, onChange }: { label: string; value: string; onChange(value: string): void }) {
  return (
    <div className="tv-field">
      <span className="tv-field-label" aria-hidden="true">
        {label}
      </span>
      <ColorField label={label} value={value} onChange={onChange} />
    </div>
  );
}

export function ChoiceField<V extends string>({
  label,
  value,
  options,
  disabled,
  onChange,
}: {
  label: string;
  value: V;
  options: readonly { value: V; label: string; disabled?: boolean }[];
  disabled?: boolean;
  onChange(value: V): void;
}) {
  return (
    <Field label={label}>
      <Select aria-label={label} value={value} disabled={disabled} onChange={(e) => onChange(e.target.value as V)}>
        {options.map((o) => (
          <option key={o.value} value={o.value} disabled={o.disabled}>
            {o.label}
          </option>
        ))}
      </Select>
    </Field>
  );
}

/** A text area edited as the user types; `onChange` gets every change. */
export function TextField({
  label,
  value,
  rows,
  placeholder,
  note,
  onChange,
}: {
  label: string;
  value: string;
  rows: number;
  placeholder?: string;
  note?: ReactNode;
  onChange(value: string): void;
}) {
  return (
    <Field label={label} description={note}>
      <TextArea rows={rows} maxLength={500} placeholder={placeholder} value={value} onChange={(e) => onChange(e.currentTarget.value)} />
    </Field>
  );
}

/** A language's name as the store views give it ("English (U.S.)"), else the browser's. */
export function languageName(code: string): string {
  const store = appStoreLocaleName(code);
  if (store !== code) return store;
  const play = playLocaleName(code);
  if (play !== code) return play;
  try {
    return new Intl.DisplayNames(["en"], { type: "language" }).of(code) ?? code;
  } catch {
    return code;
  }
}
