import {
  createContext,
  useContext,
  useEffect,
  useLayoutEffect,
  useRef,
  useState,
  type PointerEvent,
  type ReactNode,
} from "react";
import { createPortal } from "react-dom";
import { mergeClasses } from "./classes";
import { hexToRgb, hsvToHex, normalizeHex, readRecentColors, rememberRecentColor, rgbToHsv, type Hsv } from "./color";
import { PipetteIcon } from "./icons";
import { colorPopoverPosition, rectOf, viewport } from "./placement";
import { useTone } from "./scopes";

export type PickColor = () => Promise<string | null | undefined>;

/** Supplies the default eyedropper to every colour picker below it. */
export const EyedropperContext = createContext<PickColor | null>(null);

export interface ColorPickerProps {
  value: string;
  onChange: (color: string, group: string) => void;
  onEnd?: () => void;
  pickColor?: PickColor;
  ariaLabel?: string;
  swatchSize?: number;
  className?: string;
}

const fraction = (e: PointerEvent<HTMLElement>) => {
  const r = e.currentTarget.getBoundingClientRect();
  const fx = r.width > 0 ? (e.clientX - r.left) / r.width : 0;
  const fy = r.height > 0 ? (e.clientY - r.top) / r.height : 0;
  return { x: Math.min(1, Math.max(0, fx)), y: Math.min(1, Math.max(0, fy)) };
};

function hsvOf(value: string, fallback: Hsv): Hsv {
  const rgb = hexToRgb(value);
  return rgb ? rgbToHsv(rgb) : fallback;
}

export function ColorPicker({ value, onChange, onEnd, pickColor, ariaLabel = "Pick color", swatchSize, className }: ColorPickerProps) {
  const contextPick = useContext(EyedropperContext);
  const pick = pickColor ?? contextPick;
  const [open, setOpen] = useState(false);
  const [hsv, setHsv] = useState<Hsv>(() => hsvOf(value, { h: 0, s: 0, v: 0 }));
  const [hex, setHex] = useState(normalizeHex(value) ?? value);
  const [recent, setRecent] = useState<string[]>([]);
  const [position, setPosition] = useState<{ left: number; top: number } | null>(null);
  const swatchRef = useRef<HTMLButtonElement>(null);
  const popRef = useRef<HTMLDivElement>(null);
  const session = useRef<{ initial: string; group: string | null }>({ initial: value, group: null });
  const picking = useRef(false);
  const latest = useRef({ value, onChange, onEnd });
  useLayoutEffect(() => {
    latest.current = { value, onChange, onEnd };
  });

  // Follow outside changes; keep the hue when the state already gives that colour (greys).
  useEffect(() => {
    const normal = normalizeHex(value);
    setHex(normal ?? value);
    if (normal) setHsv((h) => (hsvToHex(h) === normal ? h : hsvOf(normal, h)));
  }, [value]);

  const report = (color: string) => {
    if (!session.current.group) session.current.group = `color-${crypto.randomUUID()}`;
    latest.current.onChange(color, session.current.group);
  };

  const close = () => {
    setOpen(false);
    session.current.group = null;
    const normal = normalizeHex(latest.current.value);
    if (normal) setRecent(rememberRecentColor(normal));
    latest.current.onEnd?.();
  };
  const closeRef = useRef(close);
  useLayoutEffect(() => {
    closeRef.current = close;
  });

  const openPopover = () => {
    if (swatchRef.current) setPosition(colorPopoverPosition(rectOf(swatchRef.current), viewport()));
    session.current = { initial: value, group: null };
    setRecent(readRecentColors());
    setOpen(true);
  };

  useEffect(() => {
    if (!open) return;
    const outside = (e: Event) => {
      if (picking.current) return;
      const t = e.target as Node;
      if (!popRef.current?.contains(t) && !swatchRef.current?.contains(t)) closeRef.current();
    };
    const onKey = (e: globalThis.KeyboardEvent) => {
      if (e.key !== "Escape" || picking.current) return;
      e.preventDefault();
      e.stopImmediatePropagation();
      const initial = normalizeHex(session.current.initial);
      if (initial) report(initial);
      closeRef.current();
    };
    window.addEventListener("pointerdown", outside, true);
    window.addEventListener("keydown", onKey, true);
    return () => {
      window.removeEventListener("pointerdown", outside, true);
      window.removeEventListener("keydown", onKey, true);
    };
  }, [open]);

  const apply = (next: Hsv) => {
    setHsv(next);
    const color = hsvToHex(next);
    setHex(color);
    report(color);
  };

  const dragOn = (update: (f: { x: number; y: number }) => Hsv) => ({
    onPointerDown: (e: PointerEvent<HTMLDivElement>) => {
      if (e.button !== 0) return;
      e.currentTarget.setPointerCapture?.(e.pointerId);
      apply(update(fraction(e)));
    },
    onPointerMove: (e: PointerEvent<HTMLDivElement>) => {
      if (e.currentTarget.hasPointerCapture?.(e.pointerId)) apply(update(fraction(e)));
    },
  });

  const runEyedropper = async () => {
    if (!pick) return;
    picking.current = true;
    try {
      const picked = normalizeHex((await pick()) ?? "");
      if (picked) {
        setHsv((h) => hsvOf(picked, h));
        setHex(picked);
        report(picked);
      }
    } catch {
      // The colour stays.
    } finally {
      picking.current = false;
    }
  };

  const commitHex = () => {
    const normal = normalizeHex(hex);
    if (normal) {
      setHsv((h) => hsvOf(normal, h));
      setHex(normal);
      if (normal !== normalizeHex(value)) report(normal);
    } else setHex(normalizeHex(value) ?? value);
  };

  const swatchColor = normalizeHex(value) ?? hsvToHex(hsv);
  return (
    <>
      <button
        ref={swatchRef}
        type="button"
        aria-label={ariaLabel}
        aria-expanded={open}
        className={mergeClasses("tv-swatch", className)}
        style={{ background: swatchColor, width: swatchSize, height: swatchSize }}
        onClick={() => (open ? close() : openPopover())}
      />
      {open &&
        position &&
        createPortal(
          <div ref={popRef} className="tv-color-popover" style={{ left: position.left, top: position.top }} role="dialog" aria-label={ariaLabel}>
            <div
              className="tv-color-square"
              style={{ background: `linear-gradient(to top, #000, transparent), linear-gradient(to right, #fff, ${hsvToHex({ h: hsv.h, s: 1, v: 1 })})` }}
              {...dragOn((f) => ({ h: hsv.h, s: f.x, v: 1 - f.y }))}
            >
              <span className="tv-color-thumb" style={{ left: `${hsv.s * 100}%`, top: `${(1 - hsv.v) * 100}%` }} />
            </div>
            <div className="tv-color-hue" {...dragOn((f) => ({ ...hsv, h: Math.min(359.999, f.x * 360) }))}>
              <span className="tv-color-thumb" style={{ left: `${(hsv.h / 360) * 100}%`, top: "50%" }} />
            </div>
            <div className="tv-color-row">
              {pick && (
                <button type="button" className="tv-icon-btn tv-btn-ghost tv-icon-btn-sm" title="Pick a color from the design" aria-label="Eyedropper" onClick={() => void runEyedropper()}>
                  <PipetteIcon />
                </button>
              )}
              <input
                className="tv-input tv-input-sm tv-mono"
                aria-label="Hex color"
                value={hex}
                onChange={(e) => setHex(e.target.value)}
                onBlur={commitHex}
                onKeyDown={(e) => e.key === "Enter" && e.currentTarget.blur()}
              />
            </div>
            {recent.length > 0 && (
              <div className="tv-color-recent">
                <div className="tv-caption">Recent</div>
                <div className="tv-color-recent-list">
                  {recent.map((c) => (
                    <button key={c} type="button" className="tv-swatch tv-swatch-sm" style={{ background: c }} aria-label={`Use ${c}`} title={c} onClick={() => apply(hsvOf(c, hsv))} />
                  ))}
                </div>
              </div>
            )}
          </div>,
          document.body,
        )}
    </>
  );
}

export interface ColorFieldProps {
  label?: ReactNode;
  value: string;
  onChange: (color: string, group?: string) => void;
  onEnd?: () => void;
  pickColor?: PickColor;
  tag?: ReactNode;
  className?: string;
}

/** A bordered field with a colour swatch and the colour as text. */
export function ColorField({ label, value, onChange, onEnd, pickColor, tag, className }: ColorFieldProps) {
  const { size } = useTone();
  const [text, setText] = useState(value);
  useEffect(() => setText(value), [value]);

  const commit = () => {
    const normal = normalizeHex(text);
    if (normal && normal !== normalizeHex(value)) onChange(normal);
    setText(normal ?? value);
  };

  return (
    <div className={mergeClasses("tv-color-field", `tv-input-${size}`, className)}>
      <ColorPicker value={value} onChange={onChange} onEnd={onEnd} pickColor={pickColor} swatchSize={size === "sm" ? 20 : 24} ariaLabel={typeof label === "string" ? label : undefined} />
      {tag && <span className="tv-color-tag">{tag}</span>}
      <input
        className="tv-color-text tv-mono"
        aria-label={typeof label === "string" ? `${label} hex` : "Hex color"}
        value={text}
        onChange={(e) => {
          const next = e.target.value;
          setText(next);
          const bare = next.trim().replace(/^#/, "");
          const normal = normalizeHex(next);
          if (bare.length === 6 && normal && normal !== normalizeHex(value)) onChange(normal);
        }}
        onBlur={commit}
        onKeyDown={(e) => {
          if (e.key === "Enter") commit();
          if (e.key === "Escape") setText(value);
        }}
      />
    </div>
  );
}
