import {
  Children,
  isValidElement,
  useCallback,
  useEffect,
  useId,
  useLayoutEffect,
  useRef,
  useState,
  type ChangeEvent,
  type KeyboardEvent,
  type ReactNode,
} from "react";
import { createPortal } from "react-dom";
import { mergeClasses } from "./classes";
import { CheckIcon, ChevronIcon } from "./icons";
import { rectOf, selectListPlacement, viewport } from "./placement";
import { useCompact, useTone } from "./scopes";

export interface SelectOption {
  value: string;
  label: string;
  disabled: boolean;
}

export type SelectEntry = ({ kind: "option" } & SelectOption) | { kind: "group"; label: string };

function textOf(node: ReactNode): string {
  if (node === null || node === undefined || typeof node === "boolean") return "";
  if (typeof node === "string" || typeof node === "number") return String(node);
  if (Array.isArray(node)) return node.map(textOf).join("");
  if (isValidElement(node)) return textOf((node.props as { children?: ReactNode }).children);
  return "";
}

/** The options and group headers named by option and optgroup children; hidden options are skipped. */
export function optionsFromChildren(children: ReactNode): SelectEntry[] {
  const out: SelectEntry[] = [];
  const visit = (nodes: ReactNode) =>
    Children.forEach(nodes, (child) => {
      if (!isValidElement(child)) return;
      const props = child.props as { value?: unknown; disabled?: boolean; hidden?: boolean; label?: string; children?: ReactNode };
      if (child.type === "optgroup") {
        out.push({ kind: "group", label: props.label ?? "" });
        visit(props.children);
      } else if (child.type === "option") {
        if (props.hidden) return;
        const label = textOf(props.children);
        out.push({ kind: "option", value: props.value === undefined ? label : String(props.value), label, disabled: Boolean(props.disabled) });
      }
    });
  visit(children);
  return out;
}

export const TYPEAHEAD_MS = 700;

/** Collects characters typed less than 700 ms apart and finds the first enabled option they begin. */
export function createTypeahead(now: () => number = Date.now) {
  let buffer = "";
  let last = -Infinity;
  return <O extends { label: string; disabled?: boolean }>(char: string, options: readonly O[]): O | null => {
    const t = now();
    buffer = t - last < TYPEAHEAD_MS ? buffer + char.toLowerCase() : char.toLowerCase();
    last = t;
    return options.find((o) => !o.disabled && o.label.toLowerCase().startsWith(buffer)) ?? null;
  };
}

export const isPrintable = (e: KeyboardEvent) => e.key.length === 1 && e.key !== " ";
export const hasModifier = (e: KeyboardEvent) => e.metaKey || e.ctrlKey || e.altKey;

export interface SelectProps {
  value?: string;
  onChange?: (event: ChangeEvent<HTMLSelectElement>) => void;
  selectSize?: "md" | "sm";
  stepWithArrows?: boolean;
  disabled?: boolean;
  id?: string;
  title?: string;
  "aria-label"?: string;
  "aria-describedby"?: string;
  "aria-invalid"?: boolean | "true" | "false";
  className?: string;
  wrapperClassName?: string;
  children: ReactNode;
}

export function Select(props: SelectProps) {
  const { value, onChange, stepWithArrows, disabled, id, title, className, wrapperClassName, children } = props;
  const tone = useTone();
  const compact = useCompact();
  const size = props.selectSize ?? tone.size;
  const listId = useId();
  const ownId = useId();
  const buttonId = id ?? ownId;
  const entries = optionsFromChildren(children);
  const options = entries.filter((e): e is { kind: "option" } & SelectOption => e.kind === "option");
  const enabled = options.filter((o) => !o.disabled);

  const [internal, setInternal] = useState<string>(() => enabled[0]?.value ?? "");
  const current = value ?? internal;
  const [open, setOpen] = useState(false);
  const [active, setActive] = useState<string | null>(null);
  const [place, setPlace] = useState<ReturnType<typeof selectListPlacement> | null>(null);
  const buttonRef = useRef<HTMLButtonElement>(null);
  const listRef = useRef<HTMLDivElement>(null);
  const selectRef = useRef<HTMLSelectElement>(null);
  const typeahead = useRef(createTypeahead());

  const selected = options.find((o) => o.value === current);
  const shown = selected ?? options.find((o) => o.value === "");
  const placeholder = current === "" || !selected;
  const buttonTitle = title ?? (shown && shown.label.length > 24 ? shown.label : undefined);

  const choose = (next: string) => {
    setOpen(false);
    const select = selectRef.current;
    if (select && next !== current) {
      select.value = next;
      select.dispatchEvent(new Event("change", { bubbles: true }));
    }
    buttonRef.current?.focus();
  };

  const openList = () => {
    if (disabled) return;
    setActive(selected && !selected.disabled ? selected.value : null);
    setOpen(true);
  };

  const measure = useCallback(() => {
    if (buttonRef.current) setPlace(selectListPlacement(rectOf(buttonRef.current), entries.length, viewport()));
  }, [entries.length]);

  useLayoutEffect(() => {
    if (open) measure();
  }, [open, measure]);

  useEffect(() => {
    if (!open) return;
    const outside = (e: Event) => {
      const target = e.target as Node;
      if (!buttonRef.current?.contains(target) && !listRef.current?.contains(target)) setOpen(false);
    };
    window.addEventListener("resize", measure);
    window.addEventListener("scroll", measure, true);
    window.addEventListener("pointerdown", outside, true);
    return () => {
      window.removeEventListener("resize", measure);
      window.removeEventListener("scroll", measure, true);
      window.removeEventListener("pointerdown", outside, true);
    };
  }, [open, measure]);

  useEffect(() => {
    if (!open || active === null) return;
    const items = listRef.current?.querySelectorAll<HTMLElement>("[data-value]") ?? [];
    const el = Array.from(items).find((item) => item.dataset.value === active);
    el?.scrollIntoView?.({ block: "nearest" });
  }, [open, active]);

  const step = (from: string | null, delta: 1 | -1): string | null => {
    if (enabled.length === 0) return null;
    const index = enabled.findIndex((o) => o.value === from);
    if (index < 0) return (delta > 0 ? enabled[0] : enabled[enabled.length - 1])!.value;
    return enabled[Math.min(enabled.length - 1, Math.max(0, index + delta))]!.value;
  };

  const onKeyDown = (e: KeyboardEvent<HTMLButtonElement>) => {
    if (hasModifier(e) || disabled) return;
    if (!open) {
      if (stepWithArrows && (e.key === "ArrowDown" || e.key === "ArrowUp")) {
        e.preventDefault();
        const next = step(current, e.key === "ArrowDown" ? 1 : -1);
        if (next !== null) choose(next);
      } else if (["ArrowDown", "ArrowUp", "Enter", " "].includes(e.key)) {
        e.preventDefault();
        openList();
      } else if (isPrintable(e)) {
        const found = typeahead.current(e.key, options);
        if (found) choose(found.value);
      }
      return;
    }
    switch (e.key) {
      case "ArrowDown":
      case "ArrowUp":
        e.preventDefault();
        setActive(step(active, e.key === "ArrowDown" ? 1 : -1));
        return;
      case "Home":
      case "End":
        e.preventDefault();
        setActive((e.key === "Home" ? enabled[0] : enabled[enabled.length - 1])?.value ?? null);
        return;
      case "Enter":
      case " ": {
        e.preventDefault();
        const option = options.find((o) => o.value === active);
        if (option && !option.disabled) choose(option.value);
        return;
      }
      case "Escape":
        e.preventDefault();
        setOpen(false);
        return;
      case "Tab":
        setOpen(false);
        return;
      default:
        if (isPrintable(e)) {
          const found = typeahead.current(e.key, options);
          if (found) setActive(found.value);
        }
    }
  };

  return (
    <div className={mergeClasses("tv-select", wrapperClassName)}>
      {/* A select-only combobox: its name comes from the label, its value from its text. */}
      <button
        ref={buttonRef}
        type="button"
        role="combobox"
        id={buttonId}
        title={buttonTitle}
        disabled={disabled}
        aria-label={props["aria-label"]}
        aria-describedby={props["aria-describedby"]}
        aria-invalid={props["aria-invalid"]}
        aria-haspopup="listbox"
        aria-expanded={open}
        aria-controls={open ? listId : undefined}
        aria-activedescendant={open && active !== null ? `${listId}-${options.findIndex((o) => o.value === active)}` : undefined}
        className={mergeClasses(
          "tv-select-button",
          `tv-tone-${tone.tone}`,
          `tv-input-${size}`,
          compact && size === "sm" && "is-compact",
          placeholder && "is-placeholder",
          className,
        )}
        onClick={() => (open ? setOpen(false) : openList())}
        onKeyDown={onKeyDown}
      >
        <span className="tv-select-label">{shown?.label ?? " "}</span>
        <ChevronIcon size={14} />
      </button>
      <select
        ref={selectRef}
        hidden
        aria-hidden="true"
        tabIndex={-1}
        value={current}
        onChange={(e) => {
          if (value === undefined) setInternal(e.target.value);
          onChange?.(e);
        }}
      >
        {children}
      </select>
      {open &&
        createPortal(
          <div
            ref={listRef}
            id={listId}
            role="listbox"
            aria-label={props["aria-label"] ?? labelsOf(buttonRef.current)}
            aria-labelledby={props["aria-label"] || labelsOf(buttonRef.current) ? undefined : buttonId}
            className="tv-select-list"
            style={
              place
                ? { left: place.left, top: place.top, bottom: place.bottom, width: place.width, maxHeight: place.maxHeight }
                : { visibility: "hidden" }
            }
            data-placement={place?.upwards ? "up" : "down"}
          >
            {entries.map((entry, i) =>
              entry.kind === "group" ? (
                <div key={`g${i}`} className="tv-select-group" role="presentation">
                  {entry.label}
                </div>
              ) : (
                <div
                  key={`o${i}`}
                  id={`${listId}-${options.indexOf(entry)}`}
                  role="option"
                  data-value={entry.value}
                  aria-selected={entry.value === current}
                  aria-disabled={entry.disabled || undefined}
                  title={entry.label.length > 32 ? entry.label : undefined}
                  className={mergeClasses(
                    "tv-select-option",
                    entry.value === current && "is-selected",
                    entry.value === active && "is-active",
                    entry.disabled && "is-disabled",
                  )}
                  onPointerEnter={() => !entry.disabled && setActive(entry.value)}
                  onMouseDown={(e) => e.preventDefault()}
                  onClick={() => !entry.disabled && choose(entry.value)}
                >
                  <span className="tv-select-check">{entry.value === current && <CheckIcon size={14} />}</span>
                  {entry.label}
                </div>
              ),
            )}
          </div>,
          document.body,
        )}
    </div>
  );
}

/** The text of the labels of `button` (its field's label), so the open list is named as the field is. */
function labelsOf(button: HTMLButtonElement | null): string | undefined {
  const text = Array.from(button?.labels ?? [], (l) => l.textContent ?? "").join(" ").trim();
  return text === "" ? undefined : text;
}
