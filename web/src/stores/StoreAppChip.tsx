// The store app at the head of a listing editor, with the state of its connection: the dot is
// green only while a key for the store is here to reach it, so a project linked to an app whose
// key is missing never looks connected.
import type { ReactNode } from "react";
import { StatusDot } from "../kit/status";
import { Tooltip } from "../kit/Tooltip";

/** `keyed`: a key for the store is chosen (true), none is (false), or the keys are still being read (null). */
function storeAppState(keyed: boolean | null, keyName: string): { tone: "green" | "amber" | "slate"; label: string } {
  if (keyed === null) return { tone: "slate", label: "Checking the connection" };
  return keyed ? { tone: "green", label: "Connected" } : { tone: "amber", label: `Needs ${keyName}` };
}

export function StoreAppChip({
  detail,
  keyed,
  keyName,
  className,
  focusable = false,
  children,
}: {
  /** What names the app in the tooltip (its bundle identifier or package name). */
  detail: string;
  keyed: boolean | null;
  /** The key the store needs, as the label says it is missing: "an App Store Connect key". */
  keyName: string;
  className: string;
  /** A tab stop of its own, so the keyboard reaches its tooltip. */
  focusable?: boolean;
  children: ReactNode;
}) {
  const { tone, label } = storeAppState(keyed, keyName);
  const said = detail ? `${detail} · ${label}` : label;
  return (
    <Tooltip label={said}>
      <span className={className} tabIndex={focusable ? 0 : undefined}>
        <StatusDot tone={tone} label={said} />
        {children}
      </span>
    </Tooltip>
  );
}
