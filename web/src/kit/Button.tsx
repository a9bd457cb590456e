import { forwardRef, useCallback, useEffect, useRef, useState, type ButtonHTMLAttributes, type MouseEvent, type ReactNode } from "react";
import { mergeClasses } from "./classes";
import { CheckIcon, CopyIcon, SpinnerIcon } from "./icons";
import { useCompact } from "./scopes";
import { Tooltip } from "./Tooltip";
import type { Side } from "./placement";

export type ButtonVariant = "primary" | "secondary" | "ghost" | "danger" | "ai";

export interface ButtonProps extends ButtonHTMLAttributes<HTMLButtonElement> {
  variant?: ButtonVariant;
  size?: "sm" | "md" | "lg" | "icon";
  loading?: boolean;
  tooltip?: ReactNode;
}

type ClickHandler = ButtonHTMLAttributes<HTMLButtonElement>["onClick"];
type FocusHandler = ButtonHTMLAttributes<HTMLButtonElement>["onFocus"];

/**
 * The disabled and busy state of a kit button. A busy one, and a disabled one that still has the
 * focus, is not disabled but marked so and ignores presses: the pressed button that disables itself
 * while its work runs would otherwise drop the focus to the page, where a keyboard or screen reader
 * user loses their place. Once the focus has left it, a disabled button is disabled as usual. One
 * that became another control meanwhile ("Check changes" turned into a disabled "Publish") keeps
 * the focus only until the focus keeper moves it on.
 */
function useInactiveState(disabled: boolean | undefined, loading: boolean | undefined, handlers: { onClick: ClickHandler; onFocus: FocusHandler; onBlur: FocusHandler }) {
  const [focused, setFocused] = useState(false);
  const focus = {
    onFocus: ((e) => {
      setFocused(true);
      handlers.onFocus?.(e);
    }) as FocusHandler,
    onBlur: ((e) => {
      setFocused(false);
      handlers.onBlur?.(e);
    }) as FocusHandler,
  };
  if (!loading && !(disabled && focused)) return { off: Boolean(disabled), props: { disabled, onClick: handlers.onClick, ...focus } };
  const ignore = (e: MouseEvent<HTMLButtonElement>) => e.preventDefault();
  return { off: false, props: { disabled: false, "aria-disabled": true, "aria-busy": loading || undefined, onClick: ignore, ...focus } };
}

export const Button = forwardRef<HTMLButtonElement, ButtonProps>(function Button(
  { variant = "primary", size = "md", loading = false, tooltip, disabled, className, children, type = "button", onClick, onFocus, onBlur, ...rest },
  ref,
) {
  const compact = useCompact();
  const inactive = disabled || loading;
  const state = useInactiveState(disabled, loading, { onClick, onFocus, onBlur });
  const button = (
    <button
      ref={ref}
      type={type}
      {...rest}
      {...state.props}
      className={mergeClasses(
        "tv-btn",
        `tv-btn-${variant}`,
        `tv-btn-${size}`,
        compact && size === "sm" && "is-compact",
        loading && "is-loading",
        tooltip !== undefined && inactive && "u-pe-none",
        className,
      )}
    >
      <span className="tv-btn-content">{children}</span>
      {loading && (
        <span className="tv-btn-spinner">
          <SpinnerIcon />
        </span>
      )}
    </button>
  );
  if (tooltip === undefined) return button;
  return (
    <Tooltip label={tooltip}>
      {/* A disabled button takes no focus: its wrapper does, so the tooltip that says why can be reached. */}
      <span className="tv-tooltip-wrap" tabIndex={state.off ? 0 : undefined}>
        {button}
      </span>
    </Tooltip>
  );
});

export interface IconButtonProps extends Omit<ButtonHTMLAttributes<HTMLButtonElement>, "children"> {
  label: string;
  shortcut?: string;
  variant?: ButtonVariant | "dark";
  size?: "xs" | "sm" | "md";
  active?: boolean;
  loading?: boolean;
  tooltipSide?: Side;
  children: ReactNode;
}

export const IconButton = forwardRef<HTMLButtonElement, IconButtonProps>(function IconButton(
  { label, shortcut, variant = "ghost", size = "sm", active, loading, tooltipSide, type = "button", disabled, className, children, onClick, onFocus, onBlur, ...rest },
  ref,
) {
  const compact = useCompact();
  const state = useInactiveState(disabled, loading, { onClick, onFocus, onBlur });
  return (
    <Tooltip
      side={tooltipSide}
      label={
        <>
          {label}
          {shortcut && <kbd className="tv-kbd">{shortcut}</kbd>}
        </>
      }
    >
      <button
        ref={ref}
        type={type}
        aria-label={label}
        aria-pressed={active === undefined ? undefined : active}
        {...rest}
        {...state.props}
        className={mergeClasses(
          "tv-icon-btn",
          `tv-btn-${variant}`,
          `tv-icon-btn-${size}`,
          compact && size === "sm" && "is-compact",
          active && "is-active",
          className,
        )}
      >
        {loading ? <SpinnerIcon /> : children}
      </button>
    </Tooltip>
  );
});

/** A flag that stays set for `durationMs` after each trigger. */
export function useFlash(durationMs = 1500): [boolean, () => void] {
  const [on, setOn] = useState(false);
  const timer = useRef<number | undefined>(undefined);
  useEffect(() => () => window.clearTimeout(timer.current), []);
  const trigger = useCallback(() => {
    window.clearTimeout(timer.current);
    setOn(true);
    timer.current = window.setTimeout(() => setOn(false), durationMs);
  }, [durationMs]);
  return [on, trigger];
}

export interface CopyButtonProps {
  text: string;
  label?: string;
  size?: ButtonProps["size"];
  variant?: ButtonVariant;
}

export function CopyButton({ text, label = "Copy", size = "sm", variant = "secondary" }: CopyButtonProps) {
  const [copied, flash] = useFlash(1500);
  const copy = async () => {
    try {
      await navigator.clipboard.writeText(text);
      flash();
    } catch {
      // The clipboard refused: the button stays as it is.
    }
  };
  return (
    <Button variant={variant} size={size} onClick={() => void copy()}>
      {copied ? <CheckIcon /> : <CopyIcon />}
      {copied ? "Copied" : label}
    </Button>
  );
}
