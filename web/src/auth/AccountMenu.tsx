import { useRef, useState } from "react";
import { ContextMenu } from "../kit/ContextMenu";
import { uiStore, useUiStore } from "../store/uiStore";
import { userLabel } from "./authGateway";
import { signOutFlow } from "./signOut";

/** The layout's account button: the user's initial, opening "Account" and "Sign out". */
export function AccountMenu() {
  const user = useUiStore((s) => s.user);
  const [at, setAt] = useState<{ x: number; y: number } | null>(null);
  const button = useRef<HTMLButtonElement>(null);
  if (!user) return null;
  const { name, initial, email } = userLabel(user);

  const open = () => {
    const box = button.current?.getBoundingClientRect();
    setAt({ x: box?.left ?? 0, y: box?.bottom ?? 0 });
  };

  return (
    <>
      <button
        ref={button}
        type="button"
        className="tv-account-button"
        aria-label={`Account: ${name || email || initial}`}
        title={[name, email].filter(Boolean).join("\n")}
        aria-haspopup="menu"
        onClick={open}
      >
        <span className="tv-account-avatar" aria-hidden="true">
          {initial}
        </span>
      </button>
      {at && (
        <ContextMenu
          x={at.x}
          y={at.y}
          onClose={() => setAt(null)}
          actions={[
            { label: "Account", run: () => uiStore.getState().navigate("account") },
            { label: "Sign out", run: () => void signOutFlow(), separated: true },
          ]}
        />
      )}
    </>
  );
}
