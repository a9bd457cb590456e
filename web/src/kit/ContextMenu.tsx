import { useEffect, useLayoutEffect, useRef, type KeyboardEvent } from "react";
import { createPortal } from "react-dom";
import { mergeClasses } from "./classes";
import { useReturnFocus } from "./focus";
import { contextMenuPosition, viewport } from "./placement";

export interface MenuAction {
  label: string;
  run: () => void;
  disabled?: boolean;
  danger?: boolean;
  shortcut?: string;
  separated?: boolean;
}

/** The element to focus for a navigation key in a vertical list, or null for other keys. */
export function nextFocusTarget<T>(items: readonly T[], current: T | null | undefined, key: string): T | null {
  if (items.length === 0) return null;
  const index = current == null ? -1 : items.indexOf(current);
  switch (key) {
    case "ArrowDown":
      return index < 0 ? items[0]! : items[(index + 1) % items.length]!;
    case "ArrowUp":
      return index < 0 ? items[items.length - 1]! : items[(index - 1 + items.length) % items.length]!;
    case "Home":
      return items[0]!;
    case "End":
      return items[items.length - 1]!;
    default:
      return null;
  }
}

export interface ContextMenuProps {
  x: number;
  y: number;
  actions: MenuAction[];
  /** The menu's accessible name, when it has one. */
  label?: string;
  onClose: () => void;
}

export function ContextMenu({ x, y, actions, label, onClose }: ContextMenuProps) {
  const menuRef = useRef<HTMLDivElement>(null);
  const returnTo = useReturnFocus(menuRef);
  const position = contextMenuPosition(x, y, actions, viewport());

  const enabledItems = () =>
    Array.from(menuRef.current?.querySelectorAll<HTMLButtonElement>("button[role=menuitem]:not(:disabled)") ?? []);

  useLayoutEffect(() => {
    enabledItems()[0]?.focus({ preventScroll: true });
  }, []);

  useEffect(() => {
    const outside = (e: Event) => {
      if (!menuRef.current?.contains(e.target as Node)) onClose();
    };
    window.addEventListener("pointerdown", outside, true);
    window.addEventListener("wheel", outside, true);
    return () => {
      window.removeEventListener("pointerdown", outside, true);
      window.removeEventListener("wheel", outside, true);
    };
  }, [onClose]);

  const onKeyDown = (e: KeyboardEvent) => {
    if (e.key === "Escape" || e.key === "Tab") {
      e.preventDefault();
      onClose();
      return;
    }
    const items = enabledItems();
    const current = items.find((el) => el === document.activeElement) ?? null;
    const next = nextFocusTarget(items, current, e.key);
    if (next) {
      e.preventDefault();
      next.focus();
    }
  };

  const choose = (action: MenuAction) => {
    returnTo?.focus();
    action.run();
    onClose();
  };

  return createPortal(
    <div
      ref={menuRef}
      role="menu"
      aria-label={label}
      className="tv-menu"
      style={{ left: position.left, top: position.top, maxHeight: "calc(100vh - 32px)" }}
      onKeyDown={onKeyDown}
      onContextMenu={(e) => e.preventDefault()}
    >
      {actions.map((action) => (
        <div key={action.label}>
          {action.separated && <div className="tv-menu-divider" role="separator" />}
          <button
            type="button"
            role="menuitem"
            disabled={action.disabled}
            className={mergeClasses("tv-menu-item", action.danger && "is-danger")}
            onClick={() => choose(action)}
          >
            <span>{action.label}</span>
            {action.shortcut && <kbd className="tv-kbd">{action.shortcut}</kbd>}
          </button>
        </div>
      ))}
    </div>,
    document.body,
  );
}
