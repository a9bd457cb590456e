import { useEffect, useId, useLayoutEffect, useRef, type ReactNode } from "react";
import { createPortal } from "react-dom";
import { mergeClasses } from "./classes";
import { CloseIcon } from "./icons";
import { focusableIn, useReturnFocus } from "./focus";
import { useInertBehind } from "./inertBehind";
import { CompactScope } from "./scopes";
import { IconButton } from "./Button";

export type DialogSize = "sm" | "md" | "lg" | "xl";

export interface DialogProps {
  title: ReactNode;
  icon?: ReactNode;
  headerActions?: ReactNode;
  footer?: ReactNode;
  onClose: () => void;
  size?: DialogSize;
  dismissable?: boolean;
  closeOnBackdrop?: boolean;
  className?: string;
  bodyClassName?: string;
  children?: ReactNode;
}

/** Open dialogs, in the order they were opened; only the last one reacts to keys. */
const dialogStack: symbol[] = [];
const isTop = (token: symbol) => dialogStack[dialogStack.length - 1] === token;

export function Dialog({
  title,
  icon,
  headerActions,
  footer,
  onClose,
  size = "md",
  dismissable = true,
  closeOnBackdrop = true,
  className,
  bodyClassName,
  children,
}: DialogProps) {
  const titleId = useId();
  const panelRef = useRef<HTMLDivElement>(null);
  const token = useRef(Symbol("dialog"));
  const latest = useRef({ onClose, dismissable });
  useLayoutEffect(() => {
    latest.current = { onClose, dismissable };
  });

  useReturnFocus(panelRef);

  useLayoutEffect(() => {
    const self = token.current;
    dialogStack.push(self);
    const panel = panelRef.current;
    if (panel && !panel.contains(document.activeElement)) panel.focus({ preventScroll: true });
    return () => {
      dialogStack.splice(dialogStack.indexOf(self), 1);
    };
  }, []);
  // Once the panel holds the focus: the page it leaves behind goes inert.
  useInertBehind(panelRef);

  useEffect(() => {
    const onKey = (e: globalThis.KeyboardEvent) => {
      if (!isTop(token.current) || e.defaultPrevented) return;
      if (e.key === "Escape" && latest.current.dismissable) {
        e.preventDefault();
        latest.current.onClose();
      } else if (e.key === "Tab" && panelRef.current) {
        trapTab(e, panelRef.current);
      }
    };
    document.addEventListener("keydown", onKey);
    return () => document.removeEventListener("keydown", onKey);
  }, []);

  return createPortal(
    <div
      className="tv-dialog-backdrop"
      onMouseDown={(e) => {
        if (e.target === e.currentTarget && dismissable && closeOnBackdrop) onClose();
      }}
    >
      <div
        ref={panelRef}
        role="dialog"
        aria-modal="true"
        aria-labelledby={titleId}
        tabIndex={-1}
        className={mergeClasses("tv-dialog", `tv-dialog-${size}`, className)}
      >
        <CompactScope compact={false}>
          <header className="tv-dialog-header">
            {icon && <span className="tv-dialog-icon">{icon}</span>}
            <h2 id={titleId} className="tv-dialog-title">
              {title}
            </h2>
            {headerActions}
            <IconButton label="Close" shortcut="Esc" onClick={onClose} disabled={!dismissable}>
              <CloseIcon />
            </IconButton>
          </header>
          <div className={mergeClasses("tv-dialog-body", bodyClassName)}>{children}</div>
          {footer && <footer className="tv-dialog-footer">{footer}</footer>}
        </CompactScope>
      </div>
    </div>,
    document.body,
  );
}

function trapTab(e: globalThis.KeyboardEvent, panel: HTMLElement) {
  const items = focusableIn(panel);
  e.preventDefault();
  if (items.length === 0) {
    panel.focus();
    return;
  }
  const active = document.activeElement as HTMLElement | null;
  const index = active ? items.indexOf(active) : -1;
  const inside = active !== null && panel.contains(active);
  if (e.shiftKey) {
    const next = index <= 0 || active === panel || !inside ? items[items.length - 1]! : items[index - 1]!;
    next.focus();
  } else {
    const next = index < 0 || index === items.length - 1 || !inside ? items[0]! : items[index + 1]!;
    next.focus();
  }
}
