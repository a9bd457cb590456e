import { forwardRef, useId, useState, type ReactNode } from "react";
import { Button, type ButtonProps } from "../kit/Button";
import { ContextMenu, type MenuAction } from "../kit/ContextMenu";
import { ChevronIcon } from "../kit/icons";
import { HelpHint } from "../kit/inputs";

/** A collapsible group of the website form whose open state the editor holds. */
export const FormGroup = forwardRef<
  HTMLElement,
  {
    title: string;
    hint?: string;
    open: boolean;
    onToggle: (open: boolean) => void;
    actions?: ReactNode;
    children: ReactNode;
  }
>(function FormGroup({ title, hint, open, onToggle, actions, children }, ref) {
  const bodyId = useId();
  return (
    <section className="tv-section" ref={ref} data-group={title}>
      <div className="tv-section-head">
        <button
          type="button"
          className="tv-section-toggle"
          aria-expanded={open}
          aria-controls={bodyId}
          onClick={() => onToggle(!open)}
        >
          <ChevronIcon className={open ? undefined : "is-turned"} />
          <h2>{title}</h2>
        </button>
        {hint && <HelpHint text={hint} />}
        {open && actions && <div className="tv-actions">{actions}</div>}
      </div>
      {open && <div id={bodyId}>{children}</div>}
    </section>
  );
});

/** A button that opens a menu of actions below itself. */
export function MenuButton({
  actions,
  children,
  ...rest
}: ButtonProps & { actions: () => MenuAction[] }) {
  const [at, setAt] = useState<{ x: number; y: number } | null>(null);
  return (
    <>
      <Button
        size="sm"
        variant="ghost"
        aria-haspopup="menu"
        {...rest}
        onClick={(event) => {
          const box = event.currentTarget.getBoundingClientRect();
          setAt({ x: box.left, y: box.bottom });
        }}
      >
        {children}
      </Button>
      {at && (
        <ContextMenu
          x={at.x}
          y={at.y}
          actions={actions()}
          onClose={() => setAt(null)}
        />
      )}
    </>
  );
}

/** "Move up", "Move down" and "Remove" of a row in an ordered list. */
export function RowActions({
  index,
  count,
  onMove,
  onRemove,
}: {
  index: number;
  count: number;
  onMove: (to: number) => void;
  onRemove: () => void;
}) {
  return (
    <span className="pages-row">
      <Button
        size="sm"
        variant="ghost"
        disabled={index === 0}
        onClick={() => onMove(index - 1)}
      >
        Move up
      </Button>
      <Button
        size="sm"
        variant="ghost"
        disabled={index === count - 1}
        onClick={() => onMove(index + 1)}
      >
        Move down
      </Button>
      <Button size="sm" variant="ghost" onClick={onRemove}>
        Remove
      </Button>
    </span>
  );
}
