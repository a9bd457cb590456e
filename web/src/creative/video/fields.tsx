// Small form fields of the video editor's panels.
import { useId, type ReactNode } from "react";
import { Select } from "../../kit";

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
    <label style={{ display: "block" }}>
      {label}{" "}
      <input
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
    </label>
  );
}

/** A range slider shown as a percentage. */
export function PercentSlider({ label, value, onChange }: { label: string; value: number; onChange(value: number): void }) {
  return (
    <label style={{ display: "block" }}>
      {label} <input type="range" min={0} max={1} step={0.05} value={value} onChange={(e) => onChange(Number(e.currentTarget.value))} />{" "}
      {Math.round(value * 100)}%
    </label>
  );
}

export function RangeField({
  label,
  value,
  min,
  max,
  step,
  onChange,
}: {
  label: string;
  value: number;
  min: number;
  max: number;
  step: number;
  onChange(value: number): void;
}) {
  return (
    <label style={{ display: "block" }}>
      {label} <input type="range" min={min} max={max} step={step} value={value} onChange={(e) => onChange(Number(e.currentTarget.value))} />{" "}
      {value}
    </label>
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
    <div style={{ display: "block" }}>
      <Select aria-label={label} value={value} disabled={disabled} onChange={(e) => onChange(e.target.value as V)}>
        {options.map((o) => (
          <option key={o.value} value={o.value} disabled={o.disabled}>
            {o.label}
          </option>
        ))}
      </Select>
    </div>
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
  const id = useId();
  return (
    <div>
      <label htmlFor={id} style={{ display: "block" }}>
        {label}
      </label>
      <textarea
        id={id}
        rows={rows}
        maxLength={500}
        placeholder={placeholder}
        value={value}
        onChange={(e) => onChange(e.currentTarget.value)}
        style={{ display: "block", width: "100%" }}
      />
      {note && <small>{note}</small>}
    </div>
  );
}

export function languageName(code: string): string {
  try {
    return new Intl.DisplayNames(["en"], { type: "language" }).of(code) ?? code;
  } catch {
    return code;
  }
}
