import {
  cloneElement,
  isValidElement,
  useCallback,
  useEffect,
  useId,
  useLayoutEffect,
  useRef,
  useState,
  type ReactElement,
  type ReactNode,
} from "react";
import { createPortal } from "react-dom";
import { mergeClasses } from "./classes";
import { placeTooltip, rectOf, viewport, type Side } from "./placement";

export const TOOLTIP_DELAY_MS = 250;
/** How long a tooltip waits after the pointer leaves its anchor, so the pointer can move onto it. */
export const TOOLTIP_LEAVE_GRACE_MS = 150;

export interface TooltipProps {
  label: ReactNode;
  side?: Side;
  disabled?: boolean;
  className?: string;
  children: ReactElement;
}

type AnchorProps = {
  onPointerEnter?: (e: unknown) => void;
  onPointerLeave?: (e: unknown) => void;
  onPointerDown?: (e: unknown) => void;
  onFocus?: (e: unknown) => void;
  onBlur?: (e: unknown) => void;
  "aria-describedby"?: string;
};

/**
 * Shows `label` 250 ms after the pointer enters the anchor or keyboard focus reaches it; hides on
 * blur, scroll, any press or Escape, and once the pointer has left both the anchor and the tooltip
 * (it may move from one onto the other). Placed after an invisible first draw.
 */
export function Tooltip({ label, side = "top", disabled, className, children }: TooltipProps) {
  const id = useId();
  const [open, setOpen] = useState(false);
  const [position, setPosition] = useState<{ left: number; top: number } | null>(null);
  const anchorRef = useRef<Element | null>(null);
  const tipRef = useRef<HTMLDivElement>(null);
  const timer = useRef<number | undefined>(undefined);
  const suppressed = useRef(false);
  const empty = label === null || label === undefined || label === "" || label === false;

  const hide = useCallback(() => {
    window.clearTimeout(timer.current);
    setOpen(false);
    setPosition(null);
  }, []);
  const hideSoon = useCallback(() => {
    window.clearTimeout(timer.current);
    timer.current = window.setTimeout(hide, TOOLTIP_LEAVE_GRACE_MS);
  }, [hide]);
  const keep = useCallback(() => window.clearTimeout(timer.current), []);
  const showSoon = useCallback(() => {
    if (suppressed.current) return;
    window.clearTimeout(timer.current);
    timer.current = window.setTimeout(() => setOpen(true), TOOLTIP_DELAY_MS);
  }, []);

  useEffect(() => () => window.clearTimeout(timer.current), []);

  useEffect(() => {
    if (!open) return;
    const close = () => hide();
    // Escape dismisses the tooltip alone: a dialog around it stays open.
    const onKey = (e: KeyboardEvent) => {
      if (e.key !== "Escape") return;
      e.preventDefault();
      suppressed.current = true;
      hide();
    };
    window.addEventListener("scroll", close, true);
    window.addEventListener("pointerdown", close, true);
    window.addEventListener("keydown", onKey, true);
    return () => {
      window.removeEventListener("scroll", close, true);
      window.removeEventListener("pointerdown", close, true);
      window.removeEventListener("keydown", onKey, true);
    };
  }, [open, hide]);

  useLayoutEffect(() => {
    if (!open || !tipRef.current || !anchorRef.current) return;
    const tip = tipRef.current.getBoundingClientRect();
    const placed = placeTooltip(rectOf(anchorRef.current), { width: tip.width, height: tip.height }, side, viewport());
    setPosition({ left: placed.left, top: placed.top });
  }, [open, side]);

  if (empty || disabled || !isValidElement(children)) return children;
  const childProps = children.props as AnchorProps;

  const anchor = cloneElement(children as ReactElement<AnchorProps & { ref?: unknown }>, {
    "aria-describedby": open ? mergeClasses(childProps["aria-describedby"], id) : childProps["aria-describedby"],
    onPointerEnter: (e: unknown) => {
      anchorRef.current = (e as { currentTarget: Element }).currentTarget;
      childProps.onPointerEnter?.(e);
      showSoon();
    },
    onPointerLeave: (e: unknown) => {
      childProps.onPointerLeave?.(e);
      suppressed.current = false;
      hideSoon();
    },
    onPointerDown: (e: unknown) => {
      childProps.onPointerDown?.(e);
      suppressed.current = true;
      hide();
    },
    onFocus: (e: unknown) => {
      childProps.onFocus?.(e);
      const target = (e as { currentTarget: Element }).currentTarget;
      anchorRef.current = target;
      if (matchesFocusVisible(target)) showSoon();
    },
    onBlur: (e: unknown) => {
      childProps.onBlur?.(e);
      suppressed.current = false;
      hide();
    },
  });

  return (
    <>
      {anchor}
      {open &&
        createPortal(
          <div
            ref={tipRef}
            id={id}
            role="tooltip"
            className={mergeClasses("tv-tooltip", position && "is-shown", className)}
            onPointerEnter={keep}
            onPointerLeave={hide}
            style={position ? { left: position.left, top: position.top } : { left: 0, top: 0, visibility: "hidden" }}
          >
            {label}
          </div>,
          document.body,
        )}
    </>
  );
}

function matchesFocusVisible(el: Element): boolean {
  try {
    return el.matches(":focus-visible");
  } catch {
    return true;
  }
}
