import { useEffect, useRef, type KeyboardEvent } from "react";
import { nextFocusTarget } from "../kit/ContextMenu";
import { Badge } from "../kit/status";
import { openExternal } from "../errors/openExternal";
import { AppIdentity } from "../store/identity";
import { uiStore } from "../store/uiStore";
import { signOutFlow } from "../auth/signOut";
import { restartForUpdate, useUpdateReadyStore } from "./updates";
import { isProductionBuild, versionLabel } from "./version";

interface Props {
  collapsed: boolean;
  onClose: (refocus: boolean) => void;
  onFeedback: () => void;
  anchor: React.RefObject<HTMLElement | null>;
}

/** The account button's menu. */
export function AccountMenu({ collapsed, onClose, onFeedback, anchor }: Props) {
  const menu = useRef<HTMLDivElement>(null);
  const readyVersion = useUpdateReadyStore((s) => s.version);

  const items = () => [...(menu.current?.querySelectorAll<HTMLButtonElement>("[role=menuitem]:not([disabled])") ?? [])];

  useEffect(() => {
    items()[0]?.focus({ preventScroll: true });
    const onPointer = (e: PointerEvent) => {
      const target = e.target as Node;
      if (menu.current?.contains(target) || anchor.current?.contains(target)) return;
      onClose(false);
    };
    document.addEventListener("pointerdown", onPointer, true);
    return () => document.removeEventListener("pointerdown", onPointer, true);
  }, [anchor, onClose]);

  const onKeyDown = (e: KeyboardEvent) => {
    if (e.key === "Escape" || e.key === "Tab") {
      e.preventDefault();
      onClose(true);
      return;
    }
    const list = items();
    const next = nextFocusTarget(list, document.activeElement as HTMLButtonElement | null, e.key);
    if (next) {
      e.preventDefault();
      next.focus();
    }
  };

  // The focus goes back to the account button first, so a dialog the item opens returns to it.
  const act = (run: () => void) => () => {
    onClose(true);
    run();
  };

  return (
    <div ref={menu} role="menu" className={collapsed ? "fr-account-menu fr-account-menu-side" : "fr-account-menu"} onKeyDown={onKeyDown}>
      <button role="menuitem" type="button" onClick={act(() => uiStore.getState().navigate("account"))}>
        Account
      </button>
      <button role="menuitem" type="button" onClick={act(() => void openExternal(`${AppIdentity.siteUrl}/privacy`))}>
        Privacy
      </button>
      <button role="menuitem" type="button" onClick={act(onFeedback)}>
        Send feedback
      </button>
      {readyVersion && (
        <button role="menuitem" type="button" onClick={act(() => void restartForUpdate())}>
          Restart to update
        </button>
      )}
      <div role="separator" className="fr-menu-separator" />
      <button role="menuitem" type="button" onClick={act(() => void signOutFlow())}>
        Sign out
      </button>
      <div className="fr-menu-version">
        Version {versionLabel} {!isProductionBuild && <Badge tone="amber">DEV</Badge>}
      </div>
    </div>
  );
}
