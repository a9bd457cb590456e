// The header over each artboard slot (34 px above it): batch check box, position, name (double-click
// to rename), include or skip, and the active artboard's menu; and the batch bar of checked artboards.
import { useRef, useState } from "react";
import { Button, ContextMenu, IconButton, Spoken, type MenuAction } from "../../kit";
import type { Artboard } from "../../shared/design/schema";
import { EyeIcon, EyeOffIcon } from "../../shared/ui/icons";
import { headerParts } from "./artboardInclusion";
import type { Slot, Viewport } from "./layout";
import { useTextWidth } from "./textWidth";

export type ArtboardMenuCommand = "left" | "right" | "rename" | "duplicate" | "include" | "skip" | "delete";

export interface ArtboardHeadersProps {
  slots: readonly Slot[];
  artboards: readonly Artboard[];
  viewport: Viewport;
  scale: number;
  activeId: string | null;
  checked: readonly string[];
  positions: ReadonlyMap<string, number>;
  spares: boolean;
  canDuplicate: boolean;
  onCheck: (id: string, on: boolean) => void;
  onActivate: (id: string) => void;
  onRename: (id: string, name: string) => void;
  onCommand: (id: string, command: ArtboardMenuCommand) => void;
  /** Pans the view by (dx, dy) screen pixels: a focused header outside the canvas comes into sight. */
  onReveal: (dx: number, dy: number) => void;
}

/** How far a box must move to lie inside a frame (8 px in from its edges), on each axis. */
export function revealShift(box: DOMRect, frame: DOMRect): { dx: number; dy: number } {
  const axis = (start: number, end: number, lo: number, hi: number) => (start < lo ? lo - start : end > hi ? Math.max(lo - start, hi - end) : 0);
  return { dx: axis(box.left, box.right, frame.left + 8, frame.right - 8), dy: axis(box.top, box.bottom, frame.top + 8, frame.bottom - 8) };
}

// The header's text (its names and numbers) and its buttons' weight, as headerParts measures them.
const HEADER_FONT_SIZE = 12;
const BUTTON_WEIGHT = 500;

export function ArtboardHeaders(props: ArtboardHeadersProps) {
  const { slots, artboards, viewport, scale, activeId, checked, positions, spares } = props;
  const [renaming, setRenaming] = useState<string | null>(null);
  const [menu, setMenu] = useState<{ id: string; x: number; y: number } | null>(null);
  const overlay = useRef<HTMLDivElement>(null);
  const measure = useTextWidth(overlay, HEADER_FONT_SIZE);
  const k = scale * viewport.zoom;
  return (
    <div
      ref={overlay}
      style={{ position: "absolute", inset: 0, pointerEvents: "none" }}
      onFocus={(e) => {
        const header = (e.target as HTMLElement).closest("[data-artboard-header]");
        if (!header) return;
        const { dx, dy } = revealShift(header.getBoundingClientRect(), e.currentTarget.getBoundingClientRect());
        if (dx !== 0 || dy !== 0) props.onReveal(dx, dy);
      }}
    >
      {slots.map((slot, index) => {
        const board = artboards.find((a) => a.id === slot.id);
        if (!board) return null;
        const width = slot.width * k;
        const active = slot.id === activeId;
        const position = positions.get(slot.id);
        const toggleWord = spares || board.excluded ? (board.excluded ? "Include" : "Skip") : null;
        const weight = active ? 700 : 400;
        const parts = headerParts(
          width,
          { position: position === undefined ? null : `#${position}`, name: board.name, toggle: toggleWord, menu: active, menuHoldsToggle: spares },
          { label: (text) => measure(text, weight), button: (text) => measure(text, BUTTON_WEIGHT) },
        );
        // The toggle is named with the screenshot, so each header's toggle can be told apart.
        const spokenName = board.name.replace(/^Screenshot(?= \d)/, "screenshot");
        const items: MenuAction[] = [
          ...(index > 0 ? [{ label: "Move left", run: () => props.onCommand(slot.id, "left") }] : []),
          ...(index < slots.length - 1 ? [{ label: "Move right", run: () => props.onCommand(slot.id, "right") }] : []),
          { label: "Rename", run: () => setRenaming(slot.id) },
          ...(props.canDuplicate ? [{ label: "Duplicate", run: () => props.onCommand(slot.id, "duplicate") }] : []),
          ...(spares ? [board.excluded ? { label: "Include when publishing", run: () => props.onCommand(slot.id, "include") } : { label: "Skip when publishing", run: () => props.onCommand(slot.id, "skip") }] : []),
          ...(artboards.length > 1 ? [{ label: "Delete", danger: true, separated: true, run: () => props.onCommand(slot.id, "delete") }] : []),
        ];
        return (
          <div
            key={slot.id}
            data-artboard-header={slot.id}
            style={{
              position: "absolute",
              left: viewport.x + slot.x * k,
              top: viewport.y + slot.y * k - 34,
              width,
              height: 28,
              // Nothing of a header may reach down over the plate and take the canvas's presses.
              overflow: "hidden",
              display: "flex",
              alignItems: "center",
              gap: 4,
              fontSize: HEADER_FONT_SIZE,
              pointerEvents: "auto",
              fontWeight: weight,
              color: active ? "#4c1d95" : "#334155",
            }}
          >
            {parts.checkbox && <input type="checkbox" aria-label="Select to batch edit" checked={checked.includes(slot.id)} onChange={(e) => props.onCheck(slot.id, e.target.checked)} />}
            {position !== undefined && <span style={{ flex: "none" }}>{`#${position}`}</span>}
            {/* "Rename" from the menu shows the field even where the name itself does not fit. */}
            {(parts.name || renaming === slot.id) &&
              (renaming === slot.id ? (
                <input
                  aria-label="Artboard name"
                  defaultValue={board.name}
                  maxLength={80}
                  autoFocus
                  onKeyDown={(e) => {
                    e.stopPropagation();
                    if (e.key === "Enter") e.currentTarget.blur();
                    if (e.key === "Escape") setRenaming(null);
                  }}
                  onBlur={(e) => {
                    if (renaming === slot.id) props.onRename(slot.id, e.currentTarget.value);
                    setRenaming(null);
                  }}
                />
              ) : (
                <button type="button" title="Double-click to rename" onClick={() => props.onActivate(slot.id)} onDoubleClick={() => setRenaming(slot.id)} style={{ background: "none", border: 0, padding: 0, font: "inherit", color: "inherit", overflow: "hidden", textOverflow: "ellipsis", whiteSpace: "nowrap", minWidth: 0, flex: "0 1 auto" }}>
                  {board.name}
                </button>
              ))}
            {toggleWord !== null && parts.toggle === "icon" && (
              <IconButton size="xs" label={`${toggleWord} ${spokenName} when publishing`} tooltipSide="bottom" onClick={() => props.onCommand(slot.id, board.excluded ? "include" : "skip")}>
                {board.excluded ? <EyeIcon size={14} /> : <EyeOffIcon size={14} />}
              </IconButton>
            )}
            {toggleWord !== null && (parts.toggle === "word" || parts.toggle === "full") && (
              <Button
                size="sm"
                variant="ghost"
                // The name keeps its room: the buttons give way before it (headerParts).
                style={{ flex: "none" }}
                onClick={() => props.onCommand(slot.id, board.excluded ? "include" : "skip")}
              >
                {toggleWord}
                <Spoken>{spokenName}</Spoken>
                {parts.toggle === "full" ? <> when publishing</> : <Spoken>when publishing</Spoken>}
              </Button>
            )}
            {active && (
              <Button
                size="sm"
                variant="ghost"
                aria-haspopup="menu"
                aria-label={parts.menuWord ? undefined : "More"}
                title={parts.menuWord ? undefined : "More"}
                style={{ flex: "none" }}
                onClick={(e) => setMenu({ id: slot.id, x: e.clientX, y: e.clientY })}
              >
                {parts.menuWord ? "More" : "⋯"}
              </Button>
            )}
            {menu?.id === slot.id && <ContextMenu x={menu.x} y={menu.y} actions={items} onClose={() => setMenu(null)} />}
          </div>
        );
      })}
    </div>
  );
}

export function BatchBar({ count, total, onDuplicate, onDelete, onSelectAll, onClear }: { count: number; total: number; onDuplicate: () => void; onDelete: () => void; onSelectAll: () => void; onClear: () => void }) {
  return (
    <div role="toolbar" aria-label="Batch" style={{ position: "absolute", top: 8, left: "50%", transform: "translateX(-50%)", display: "flex", gap: 6, alignItems: "center", background: "white", border: "1px solid #cbd5e1", borderRadius: 8, padding: "4px 8px", zIndex: 4 }}>
      <span>{`${count} selected`}</span>
      <Button size="sm" variant="secondary" aria-label="Duplicate selected screens" onClick={onDuplicate}>
        Duplicate
      </Button>
      <Button size="sm" variant="danger" aria-label="Delete selected screens" onClick={onDelete}>
        Delete
      </Button>
      {count < total ? (
        <Button size="sm" variant="ghost" onClick={onSelectAll}>
          Select all
        </Button>
      ) : (
        <Button size="sm" variant="ghost" onClick={onClear}>
          Clear
        </Button>
      )}
    </div>
  );
}
