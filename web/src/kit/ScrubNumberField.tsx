import { useEffect, useId, useRef, useState, type PointerEvent, type ReactNode } from "react";
import { mergeClasses } from "./classes";
import { Tooltip } from "./Tooltip";
import { parseTyped, scrubValue } from "./scrub";

export interface ScrubNumberFieldProps {
  label: ReactNode;
  value: number;
  onChange: (value: number, group?: string) => void;
  onScrubEnd?: () => void;
  min?: number;
  max?: number;
  step?: number;
  scrubStep?: number;
  precision?: number;
  suffix?: ReactNode;
  hint?: string;
  className?: string;
}

const show = (value: number, precision?: number) => (precision === undefined ? String(value) : value.toFixed(precision));

/** A number field whose label is a drag handle: dragging sideways changes the value. */
export function ScrubNumberField(props: ScrubNumberFieldProps) {
  const { label, value, onChange, onScrubEnd, precision, suffix, hint, className } = props;
  const labelId = useId();
  const suffixId = useId();
  const rules = { min: props.min, max: props.max, step: props.step ?? 1, precision, scrubStep: props.scrubStep };
  const [text, setText] = useState(show(value, precision));
  const drag = useRef<{ pointerId: number; startX: number; start: number; group: string; cursor: string } | null>(null);
  const inputRef = useRef<HTMLInputElement>(null);
  const escaping = useRef(false);

  useEffect(() => {
    if (!drag.current) setText(show(value, precision));
  }, [value, precision]);

  const endDrag = () => {
    if (!drag.current) return;
    document.body.style.cursor = drag.current.cursor;
    drag.current = null;
    onScrubEnd?.();
  };

  const onPointerDown = (e: PointerEvent<HTMLSpanElement>) => {
    if (e.button !== 0) return;
    e.preventDefault();
    e.currentTarget.setPointerCapture?.(e.pointerId);
    drag.current = {
      pointerId: e.pointerId,
      startX: e.clientX,
      start: value,
      group: `scrub-${crypto.randomUUID()}`,
      cursor: document.body.style.cursor,
    };
    document.body.style.cursor = "ew-resize";
  };

  const onPointerMove = (e: PointerEvent<HTMLSpanElement>) => {
    const d = drag.current;
    if (!d || e.pointerId !== d.pointerId) return;
    const next = scrubValue(d.start, e.clientX - d.startX, { shift: e.shiftKey, alt: e.altKey }, rules);
    setText(show(next, precision));
    onChange(next, d.group);
  };

  const commitText = () => {
    if (escaping.current) {
      escaping.current = false;
      setText(show(value, precision));
    } else {
      const parsed = parseTyped(text, rules);
      if (parsed === null) setText(show(value, precision));
      else {
        setText(show(parsed, precision));
        onChange(parsed);
      }
    }
    onScrubEnd?.();
  };

  return (
    <div className={mergeClasses("tv-scrub", className)}>
      <Tooltip label={hint ? `${hint}, drag to change` : "Drag to change"}>
        <span
          id={labelId}
          className="tv-scrub-handle"
          onPointerDown={onPointerDown}
          onPointerMove={onPointerMove}
          onPointerUp={endDrag}
          onPointerCancel={endDrag}
          onLostPointerCapture={endDrag}
        >
          {label}
        </span>
      </Tooltip>
      <input
        ref={inputRef}
        className="tv-scrub-input"
        inputMode="decimal"
        aria-labelledby={labelId}
        aria-describedby={suffix ? suffixId : undefined}
        value={text}
        onChange={(e) => setText(e.target.value)}
        onBlur={commitText}
        onKeyDown={(e) => {
          if (e.key === "Enter") inputRef.current?.blur();
          if (e.key === "Escape") {
            escaping.current = true;
            inputRef.current?.blur();
          }
        }}
      />
      {suffix && (
        <span id={suffixId} className="tv-scrub-suffix">
          {suffix}
        </span>
      )}
    </div>
  );
}
