import { useEffect, useId, useRef, useState, type CSSProperties, type KeyboardEvent, type ReactNode } from "react";
import { mergeClasses } from "./classes";
import { CheckIcon, ChevronIcon } from "./icons";
import { createTypeahead, hasModifier, isPrintable } from "./Select";

export interface PreviewOption {
  value: string;
  label: string;
  labelStyle?: CSSProperties;
  meta?: ReactNode;
}

export interface PreviewSelectProps {
  value: string;
  options: PreviewOption[];
  onChange: (value: string) => void;
  onPreview?: (value: string) => void;
  onCancel?: () => void;
  /** The pointer left the open list: the preview should go back to the chosen value. */
  onLeave?: () => void;
  ariaLabel?: string;
  className?: string;
}

/**
 * A select that shows the effect of an option before it is committed (such as font families). Like
 * `Select` it is a select-only combobox: the focus stays on its button, which names the active
 * option of the open list (aria-activedescendant), so a screen reader says each option it moves to.
 */
export function PreviewSelect({ value, options, onChange, onPreview, onCancel, onLeave, ariaLabel, className }: PreviewSelectProps) {
  const listId = useId();
  const rootRef = useRef<HTMLDivElement>(null);
  const listRef = useRef<HTMLDivElement>(null);
  const [open, setOpen] = useState(false);
  const [active, setActive] = useState(() => Math.max(0, options.findIndex((o) => o.value === value)));
  const currentIndex = Math.max(0, options.findIndex((o) => o.value === value));
  const typeahead = useRef(createTypeahead());
  const optionId = (index: number) => `${listId}-${index}`;

  const cancel = () => {
    setOpen(false);
    setActive(currentIndex);
    onCancel?.();
  };
  const latestCancel = useRef(cancel);
  useEffect(() => {
    latestCancel.current = cancel;
  });

  useEffect(() => {
    if (!open) return;
    const outside = (e: Event) => {
      if (!rootRef.current?.contains(e.target as Node)) latestCancel.current();
    };
    window.addEventListener("pointerdown", outside, true);
    return () => window.removeEventListener("pointerdown", outside, true);
  }, [open]);

  useEffect(() => {
    if (open) listRef.current?.querySelector<HTMLElement>(`[data-index="${active}"]`)?.scrollIntoView?.({ block: "nearest" });
  }, [open, active]);

  const moveTo = (index: number) => {
    const bounded = Math.min(options.length - 1, Math.max(0, index));
    if (bounded !== active) onPreview?.(options[bounded]!.value);
    setActive(bounded);
  };
  const commit = (index: number) => {
    setOpen(false);
    const option = options[index];
    if (option) onChange(option.value);
  };
  const openList = () => {
    setActive(currentIndex);
    setOpen(true);
  };

  const onKeyDown = (e: KeyboardEvent) => {
    if (hasModifier(e)) return;
    if (!open) {
      if (["ArrowDown", "ArrowUp", "Enter", " "].includes(e.key)) {
        e.preventDefault();
        openList();
      }
      return;
    }
    const found = isPrintable(e) ? typeahead.current(e.key, options) : null;
    if (found) {
      moveTo(options.indexOf(found));
    } else if (e.key === "ArrowDown" || e.key === "ArrowUp") {
      e.preventDefault();
      moveTo(active + (e.key === "ArrowDown" ? 1 : -1));
    } else if (e.key === "Home" || e.key === "End") {
      e.preventDefault();
      moveTo(e.key === "Home" ? 0 : options.length - 1);
    } else if (e.key === "Enter" || e.key === " ") {
      e.preventDefault();
      commit(active);
    } else if (e.key === "Escape") {
      e.preventDefault();
      cancel();
    } else if (e.key === "Tab") {
      // Leaving the control is no choice: the preview goes, as for a press outside.
      cancel();
    }
  };

  const shown = options[currentIndex];
  return (
    <div ref={rootRef} className={mergeClasses("tv-preview-select", className)}>
      <button
        type="button"
        role="combobox"
        className="tv-select-button tv-tone-light tv-input-md"
        aria-label={ariaLabel}
        aria-haspopup="listbox"
        aria-expanded={open}
        aria-controls={open ? listId : undefined}
        aria-activedescendant={open && options[active] ? optionId(active) : undefined}
        onClick={() => (open ? setOpen(false) : openList())}
        onKeyDown={onKeyDown}
      >
        <span className="tv-select-label" style={shown?.labelStyle}>
          {shown?.label}
        </span>
        <ChevronIcon size={14} />
      </button>
      {open && (
        <div
          ref={listRef}
          id={listId}
          role="listbox"
          aria-label={ariaLabel}
          className={mergeClasses("tv-preview-list", options.some((o) => o.meta) && "has-notes")}
          onPointerLeave={() => {
            if (!onLeave) return;
            // Nothing is previewed now, so hovering any option previews it again.
            setActive(-1);
            onLeave();
          }}
        >
          {options.map((option, i) => (
            <div
              key={option.value}
              id={optionId(i)}
              role="option"
              data-index={i}
              aria-selected={option.value === value}
              className={mergeClasses("tv-select-option", i === active && "is-active", option.value === value && "is-selected")}
              onPointerEnter={() => moveTo(i)}
              onMouseDown={(e) => e.preventDefault()}
              onClick={() => commit(i)}
            >
              <span className="tv-select-check">{option.value === value && <CheckIcon size={14} />}</span>
              <span className="tv-preview-option-label" style={option.labelStyle}>
                {option.label}
              </span>
              {option.meta && <span className="tv-select-meta">{option.meta}</span>}
            </div>
          ))}
        </div>
      )}
    </div>
  );
}
