import { useEffect, useRef } from "react";
import { hasNativeBridge } from "../../native/bridge";
import { invokeCommand } from "../../native/invoke";
import { confirmDialog } from "../../kit/imperative";

export interface UnsavedSource {
  isUnsaved: () => boolean;
  flush?: () => unknown;
  reason?: () => string | null | undefined;
}

export type LeaveAction = "quit" | "restart" | "signOut" | "reload";

export const FLUSH_LIMIT_MS = 10_000;
export const POLL_INTERVAL_MS = 150;

export const REASON_TEXTS = {
  export: "An export is still running.",
  conflict: "Some changes conflict with a newer version.",
  connection: "Some changes could not be saved yet. Check your connection and try again.",
} as const;

type Reason = keyof typeof REASON_TEXTS;
const REASON_ORDER: Reason[] = ["export", "conflict", "connection"];

export const CONFIRM_LABELS: Record<LeaveAction, string> = {
  quit: "Quit anyway",
  restart: "Restart anyway",
  signOut: "Sign out anyway",
  reload: "Reload anyway",
};

/** Registered sources: each entry points at the latest record its view produced. */
const registry = new Set<{ current: UnsavedSource }>();

/** Registers the calling view's unsaved work for as long as it is mounted. */
export function useUnsavedWork(
  isUnsaved: () => boolean,
  flush?: () => unknown,
  options: { reason?: () => string | null | undefined; flushOnUnmount?: boolean } = {},
): void {
  const source: UnsavedSource = { isUnsaved };
  if (flush) source.flush = flush;
  if (options.reason) source.reason = options.reason;
  const ref = useRef(source);
  ref.current = source;
  const flushOnUnmount = options.flushOnUnmount ?? false;

  useEffect(() => {
    registry.add(ref);
    return () => {
      registry.delete(ref);
      const last = ref.current;
      if (flushOnUnmount && last.flush && last.isUnsaved()) {
        try {
          void Promise.resolve(last.flush()).catch(() => {});
        } catch {
          // A failed save on the way out is not the view's concern any more.
        }
      }
    };
  }, [flushOnUnmount]);
}

/** Registers a source outside a component; returns the function that removes it. */
export function registerUnsavedSource(source: UnsavedSource): () => void {
  const ref = { current: source };
  registry.add(ref);
  return () => registry.delete(ref);
}

export function hasUnsavedWork(): boolean {
  for (const ref of registry) if (ref.current.isUnsaved()) return true;
  return false;
}

const sleep = (ms: number) => new Promise<void>((resolve) => setTimeout(resolve, ms));

/** Asks every source to save, one after another, then waits until nothing is unsaved or the limit passes. */
export async function flushUnsavedWork(limitMs: number = FLUSH_LIMIT_MS): Promise<boolean> {
  const deadline = Date.now() + limitMs;
  for (const ref of [...registry]) {
    const flush = ref.current.flush;
    if (!flush) continue;
    let saving: Promise<unknown>;
    try {
      saving = Promise.resolve(flush()).catch(() => {});
    } catch {
      continue;
    }
    const left = deadline - Date.now();
    if (left <= 0) continue;
    let timer: ReturnType<typeof setTimeout> | undefined;
    await Promise.race([saving, new Promise<void>((resolve) => (timer = setTimeout(resolve, left)))]);
    clearTimeout(timer);
  }
  while (hasUnsavedWork()) {
    if (Date.now() > deadline) return false;
    await sleep(POLL_INTERVAL_MS);
  }
  return true;
}

/** The dialog's text for the reasons of the sources that are still unsaved. */
export function unsavedMessage(reasons: Iterable<string | null | undefined>): string {
  const collected = new Set<string>();
  for (const reason of reasons) collected.add(reason && reason in REASON_TEXTS ? reason : "connection");
  const kept = REASON_ORDER.filter((r) => collected.has(r));
  return (kept.length > 0 ? kept : (["connection"] as Reason[])).map((r) => REASON_TEXTS[r]).join(" ");
}

function stillUnsavedReasons(): (string | null | undefined)[] {
  const reasons: (string | null | undefined)[] = [];
  for (const ref of registry) {
    if (!ref.current.isUnsaved()) continue;
    reasons.push(ref.current.reason ? ref.current.reason() : undefined);
  }
  return reasons;
}

async function askUser(message: string, confirmLabel: string): Promise<boolean> {
  if (hasNativeBridge()) {
    return (await invokeCommand<boolean>("plugin:dialog|message", {
      message,
      title: "Unsaved changes",
      kind: "warning",
      buttons: "OkCancel",
      okLabel: confirmLabel,
      cancelLabel: "Keep working",
    })) === true;
  }
  return confirmDialog({ title: "Unsaved changes", message, confirmLabel, destructive: true });
}

/** Whether a leaving action may go ahead: saves first, and asks only when that does not finish in time. */
export async function confirmLeave(action: LeaveAction): Promise<boolean> {
  if (!hasUnsavedWork()) return true;
  if (await flushUnsavedWork(FLUSH_LIMIT_MS)) return true;
  return askUser(unsavedMessage(stillUnsavedReasons()), CONFIRM_LABELS[action]);
}

export async function reloadWithGuard(reload: () => void = () => window.location.reload()): Promise<void> {
  if (await confirmLeave("reload")) reload();
}
