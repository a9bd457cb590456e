import { localStore } from "../store/browserStorage";
import { appKey } from "../store/identity";

export const COLLAPSED_KEY = appKey("sidebar-collapsed");
export const LEGACY_HIDDEN_KEY = appKey("sidebar-hidden");
export const NARROW_QUERY = "(max-width: 1279px)";
/** Narrower than the window can be: only a zoomed page gets here. */
export const CRAMPED_QUERY = "(max-width: 1099px)";

export interface SidebarInputs {
  persisted: boolean;
  editorSection: boolean;
  narrow: boolean;
  /** Below 1100 CSS px the sidebar collapses by itself, like in an editor on a narrow window. */
  cramped?: boolean;
  override: boolean;
}

const collapsesByItself = (s: SidebarInputs) => (s.editorSection && s.narrow) || s.cramped === true;

export function autoCollapsed(s: SidebarInputs): boolean {
  return collapsesByItself(s) && !s.override;
}

export function isCollapsed(s: SidebarInputs): boolean {
  return s.persisted || autoCollapsed(s);
}

/** What the toggle changes: the override alone in an auto-collapsing editor, else the persisted flag. */
export function toggleSidebar(s: SidebarInputs): { persisted: boolean; override: boolean; write: boolean } {
  if (collapsesByItself(s) && !s.persisted) {
    return { persisted: s.persisted, override: autoCollapsed(s), write: false };
  }
  return { persisted: !s.persisted, override: s.override, write: true };
}

export function readPersistedCollapsed(): boolean {
  const s = localStore();
  if (!s) return false;
  try {
    return s.getItem(COLLAPSED_KEY) === "true" || s.getItem(LEGACY_HIDDEN_KEY) === "true";
  } catch {
    return false;
  }
}

export function writePersistedCollapsed(collapsed: boolean): void {
  const s = localStore();
  if (!s) return;
  try {
    s.setItem(COLLAPSED_KEY, collapsed ? "true" : "false");
    s.removeItem(LEGACY_HIDDEN_KEY);
  } catch {
    // Storage refused: the sidebar still toggles for this run.
  }
}
