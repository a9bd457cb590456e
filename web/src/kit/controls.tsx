import { useId, useRef, type ChangeEvent, type ReactNode } from "react";
import { mergeClasses } from "./classes";
import { CheckIcon, PaperclipIcon } from "./icons";
import { HelpHint } from "./inputs";
import { useCompact } from "./scopes";
import { Tooltip } from "./Tooltip";

export interface SliderProps {
  label: string;
  value: number;
  min: number;
  max: number;
  step?: number;
  onChange: (value: number) => void;
  format?: (value: number) => string;
  className?: string;
}

export function sliderReadout(value: number, step: number, format?: (v: number) => string): string {
  if (format) return format(value);
  return step >= 1 ? value.toFixed(0) : value.toFixed(2);
}

export function Slider({ label, value, min, max, step = 1, onChange, format, className }: SliderProps) {
  return (
    <div className={mergeClasses("tv-slider", className)}>
      <input type="range" aria-label={label} min={min} max={max} step={step} value={value} onChange={(e) => onChange(Number(e.target.value))} />
      <span className="tv-slider-readout">{sliderReadout(value, step, format)}</span>
    </div>
  );
}

export interface CheckboxProps {
  checked: boolean;
  onChange: (checked: boolean) => void;
  label: ReactNode;
  hint?: ReactNode;
  description?: ReactNode;
  disabled?: boolean;
}

export function Checkbox({ checked, onChange, label, hint, description, disabled }: CheckboxProps) {
  const id = useId();
  return (
    <div className="tv-checkbox">
      <input
        id={id}
        type="checkbox"
        checked={checked}
        disabled={disabled}
        aria-describedby={description ? `${id}-d` : undefined}
        onChange={(e) => onChange(e.target.checked)}
      />
      <div>
        <label htmlFor={id}>{label}</label>
        {hint && <HelpHint text={hint} />}
        {description && (
          <p id={`${id}-d`} className="tv-field-description">
            {description}
          </p>
        )}
      </div>
    </div>
  );
}

/**
 * A switch; `label` is its accessible name and, with `showLabel`, also the text beside it (for
 * places where no row or field label already shows it).
 */
export function Switch({
  checked,
  onChange,
  label,
  disabled,
  showLabel,
}: {
  checked: boolean;
  onChange?: (checked: boolean) => void;
  label: string;
  disabled?: boolean;
  showLabel?: boolean;
}) {
  const track = (
    <span className={mergeClasses("tv-switch-track", checked && "is-on")}>
      <span className="tv-switch-knob" />
    </span>
  );
  const text = showLabel && <span className="tv-switch-label">{label}</span>;
  if (!onChange)
    return (
      <span className="tv-switch" aria-hidden="true">
        {track}
        {text}
      </span>
    );
  return (
    <button type="button" role="switch" aria-checked={checked} aria-label={label} disabled={disabled} className="tv-switch" onClick={() => onChange(!checked)}>
      {track}
      {text}
    </button>
  );
}

export function ToggleChip({ on, disabled, onClick, children }: { on: boolean; disabled?: boolean; onClick?: () => void; children: ReactNode }) {
  return (
    <button type="button" aria-pressed={on} disabled={disabled} className={mergeClasses("tv-chip", on && "is-on")} onClick={onClick}>
      {children}
    </button>
  );
}

/**
 * Texts that are otherwise shown only in a tooltip, kept out of sight for the `aria-describedby`
 * of the controls (ids `<prefix><index>`); outside the labels, so they do not join the names.
 */
function Descriptions({ prefix, texts }: { prefix: string; texts: (string | undefined)[] }) {
  if (texts.every((t) => !t)) return null;
  return (
    <span className="u-sr-only">
      {texts.map((text, i) =>
        text ? (
          <span key={i} id={`${prefix}${i}`}>
            {text}
          </span>
        ) : null,
      )}
    </span>
  );
}

export interface SegmentOption<V extends string> {
  value: V;
  label: ReactNode;
  description?: string;
}

export function SegmentedControl<V extends string>({
  value,
  options,
  onChange,
  ariaLabel,
  size = "md",
}: {
  value: V;
  options: SegmentOption<V>[];
  onChange: (value: V) => void;
  ariaLabel: string;
  size?: "md" | "sm";
}) {
  const compact = useCompact();
  const name = useId();
  return (
    <div role="radiogroup" aria-label={ariaLabel} className={mergeClasses("tv-segmented", `tv-segmented-${size}`, compact && size === "sm" && "is-compact")} style={{ gridTemplateColumns: `repeat(${options.length}, 1fr)` }}>
      {options.map((o, i) => {
        const plain = typeof o.label === "string" || typeof o.label === "number";
        const described = plain && o.description ? `${name}-d${i}` : undefined;
        return (
          <Tooltip key={o.value} label={o.description}>
            <label className={mergeClasses("tv-segment", o.value === value && "is-on")}>
              <input
                type="radio"
                name={name}
                className="u-sr-only"
                checked={o.value === value}
                aria-label={!plain ? o.description : undefined}
                aria-describedby={described}
                onChange={() => onChange(o.value)}
              />
              {o.label}
            </label>
          </Tooltip>
        );
      })}
      <Descriptions prefix={`${name}-d`} texts={options.map((o) => (typeof o.label === "string" || typeof o.label === "number" ? o.description : undefined))} />
    </div>
  );
}

export function OptionCards<V extends string>({
  value,
  options,
  onChange,
  ariaLabel,
  columns,
}: {
  value: V;
  options: { value: V; label: ReactNode; icon?: ReactNode }[];
  onChange: (value: V) => void;
  ariaLabel: string;
  columns?: number;
}) {
  const name = useId();
  return (
    <div role="radiogroup" aria-label={ariaLabel} className="tv-option-cards" style={{ gridTemplateColumns: `repeat(${columns ?? options.length}, 1fr)` }}>
      {options.map((o) => (
        <label key={o.value} className={mergeClasses("tv-option-card", o.value === value && "is-on")}>
          <input type="radio" name={name} className="u-sr-only" checked={o.value === value} onChange={() => onChange(o.value)} />
          {o.icon}
          <span>{o.label}</span>
        </label>
      ))}
    </div>
  );
}

export interface RadioListOption<V extends string> {
  value: V;
  title: ReactNode;
  meta?: ReactNode;
  trailing?: ReactNode;
  disabled?: boolean;
  disabledReason?: string;
}

export function RadioList<V extends string>({
  value,
  options,
  onChange,
  ariaLabel,
}: {
  value: V;
  options: RadioListOption<V>[];
  onChange: (value: V) => void;
  ariaLabel: string;
}) {
  const name = useId();
  return (
    <div role="radiogroup" aria-label={ariaLabel} className="tv-radio-list">
      {options.map((o, i) => {
        // A disabled radio cannot take the focus, so its reason is also part of its description.
        const reason = o.disabled && o.disabledReason ? `${name}-r${i}` : undefined;
        return (
          <Tooltip key={o.value} label={o.disabled ? o.disabledReason : undefined}>
            <label className={mergeClasses("tv-radio-row", o.disabled && "is-disabled", o.value === value && "is-on")}>
              <input type="radio" name={name} checked={o.value === value} disabled={o.disabled} aria-describedby={reason} onChange={() => onChange(o.value)} />
              <span className="tv-radio-text">
                <span className="tv-radio-title">{o.title}</span>
                {o.meta && <span className="tv-radio-meta">{o.meta}</span>}
              </span>
              {o.trailing && <span className="tv-radio-trailing">{o.trailing}</span>}
            </label>
          </Tooltip>
        );
      })}
      <Descriptions prefix={`${name}-r`} texts={options.map((o) => (o.disabled ? o.disabledReason : undefined))} />
    </div>
  );
}

export interface FilePickerProps {
  accept?: string;
  fileName?: string;
  placeholder?: string;
  icon?: ReactNode;
  onChange: (event: ChangeEvent<HTMLInputElement>) => void;
}

export interface FileButtonProps {
  accept?: string;
  className?: string;
  /** Marks the hidden file input for tests. */
  inputTestId?: string;
  /** Several files may be chosen at once. */
  multiple?: boolean;
  onChange: (event: ChangeEvent<HTMLInputElement>) => void;
  children: ReactNode;
}

/**
 * A button that opens the file chooser: the file input itself stays hidden and out of the tab
 * order, so the keyboard reaches the button like any other.
 */
export function FileButton({ accept, className, inputTestId, multiple, onChange, children }: FileButtonProps) {
  const input = useRef<HTMLInputElement>(null);
  return (
    <>
      <button type="button" className={className} onClick={() => input.current?.click()}>
        {children}
      </button>
      <input ref={input} type="file" hidden tabIndex={-1} accept={accept} multiple={multiple} data-testid={inputTestId} onChange={onChange} />
    </>
  );
}

export function FilePicker({ accept, fileName, placeholder = "Choose file", icon, onChange }: FilePickerProps) {
  return (
    <FileButton className="tv-file-picker" accept={accept} onChange={onChange}>
      {fileName ? <CheckIcon /> : (icon ?? <PaperclipIcon />)}
      <span>{fileName || placeholder}</span>
    </FileButton>
  );
}
