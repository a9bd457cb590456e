import { forwardRef, useImperativeHandle, useRef, useState } from "react";
import { Button, type ButtonProps } from "./Button";
import { ContextMenu, type MenuAction } from "./ContextMenu";

export interface MenuButtonProps extends Omit<ButtonProps, "onClick"> {
  /** The entries, read when the menu opens. */
  actions: MenuAction[] | (() => MenuAction[]);
  /** The menu's accessible name. */
  menuLabel?: string;
  /** Where the menu opens: under the button (default) or at its right. */
  side?: "below" | "right";
}

/**
 * A button that opens a menu anchored to it. The menu takes the focus on its first entry, moves it
 * with the arrows, Home and End, and gives it back to the button on Escape or a choice.
 */
export const MenuButton = forwardRef<HTMLButtonElement, MenuButtonProps>(function MenuButton({ actions, menuLabel, side = "below", ...rest }, ref) {
  const [at, setAt] = useState<{ x: number; y: number } | null>(null);
  const button = useRef<HTMLButtonElement>(null);
  useImperativeHandle(ref, () => button.current!, []);
  return (
    <>
      <Button
        ref={button}
        aria-haspopup="menu"
        aria-expanded={at !== null}
        {...rest}
        onClick={() => {
          const box = button.current!.getBoundingClientRect();
          setAt(side === "right" ? { x: box.right + 4, y: box.top } : { x: box.left, y: box.bottom + 4 });
        }}
      >
        {rest.children}
      </Button>
      {at && <ContextMenu x={at.x} y={at.y} actions={typeof actions === "function" ? actions() : actions} {...(menuLabel ? { label: menuLabel } : {})} onClose={() => setAt(null)} />}
    </>
  );
});
