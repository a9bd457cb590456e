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

/**
 * The disabled and busy state of a kit button. A busy one is not disabled but marked so and ignores
 * presses: a pressed button that disabled itself while its work runs would drop the focus to the
 * page, where a keyboard or screen reader user loses their place.
 */
function inactiveProps(disabled: boolean | undefined, loading: boolean | undefined, onClick: ButtonHTMLAttributes<HTMLButtonElement>["onClick"]) {
  if (!loading) return { disabled, onClick };
  const ignore = (e: MouseEvent<HTMLButtonElement>) => e.preventDefault();
  return { disabled: false, "aria-disabled": true, "aria-busy": true, onClick: ignore };
}

export const Button = forwardRef<HTMLButtonElement, ButtonProps>(function Button(
  { variant = "primary", size = "md", loading = false, tooltip, disabled, className, children, type = "button", onClick, ...rest },
  ref,
) {
  const compact = useCompact();
  const inactive = disabled || loading;
  const button = (
    <button
      ref={ref}
      type={type}
      {...rest}
      {...inactiveProps(disabled, loading, onClick)}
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
      <span className="tv-tooltip-wrap" tabIndex={disabled && !loading ? 0 : undefined}>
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
  { label, shortcut, variant = "ghost", size = "sm", active, loading, tooltipSide, type = "button", disabled, className, children, onClick, ...rest },
  ref,
) {
  const compact = useCompact();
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
        {...inactiveProps(disabled, loading, onClick)}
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
