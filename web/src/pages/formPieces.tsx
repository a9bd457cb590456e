import { forwardRef, useId, type ReactNode } from "react";
import { Button, type ButtonProps } from "../kit/Button";
import type { MenuAction } from "../kit/ContextMenu";
import { MenuButton as KitMenuButton } from "../kit/MenuButton";
import { SegmentedControl } from "../kit/controls";
import { ChevronIcon } from "../kit/icons";
import { HelpHint } from "../kit/inputs";
import { SplitPane } from "../kit/SplitPane";
import { appKey } from "../store/identity";

export type PaneView = "split" | "edit" | "preview";

/** "Edit", the split ("Split" or "Side by side") and "Preview". */
export function ViewSwitch({
  view,
  splitLabel,
  onChange,
}: {
  view: PaneView;
  splitLabel: string;
  onChange: (view: PaneView) => void;
}) {
  return (
    <SegmentedControl<PaneView>
      ariaLabel="View"
      size="sm"
      value={view}
      onChange={onChange}
      options={[
        { value: "edit", label: "Edit" },
        { value: "split", label: splitLabel },
        { value: "preview", label: "Preview" },
      ]}
    />
  );
}

/** The editing side, the rendered side, or both in a split that remembers its position. */
export function ViewPanes({
  view,
  left,
  right,
  splitKey,
}: {
  view: PaneView;
  left: ReactNode;
  right: ReactNode;
  /** Local-storage name of the split's position (without the app's prefix). */
  splitKey: string;
}) {
  if (view === "split")
    return (
      <SplitPane left={left} right={right} storageKey={appKey(splitKey)} />
    );
  return <>{view === "edit" ? left : right}</>;
}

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

/** A small quiet button that opens a menu of actions below itself. */
export function MenuButton(props: ButtonProps & { actions: () => MenuAction[] }) {
  return <KitMenuButton size="sm" variant="ghost" {...props} />;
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
