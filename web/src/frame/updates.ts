import { useCallback, useEffect, useRef, useState } from "react";
import { create } from "zustand";
import { hasNativeBridge, nativeBridge } from "../native/bridge";
import { invokeCommand } from "../native/invoke";
import { localStore } from "../store/browserStorage";
import { appKey } from "../store/identity";
import { restartApp } from "./appProcess";
import { confirmLeave } from "../shared/ui/unsavedWork";

export const APP_VERSION = "0.4.0";
export const FIRST_CHECK_DELAY_MS = 10_000;
export const CHECK_INTERVAL_MS = 14_400_000;
export const CHECK_TIMEOUT_MS = 30_000;

export interface UpdateOffer {
  rid: number;
  version: string;
  currentVersion?: string;
  date?: string;
  body?: string;
  /** "package" when the system's package manager installed Talvoy and so must update it. */
  installedBy?: "package" | "updater";
}

/** Whether the offer is only news: the package manager, not Talvoy, installs it. */
export function updatedByPackage(offer: UpdateOffer): boolean {
  return offer.installedBy === "package";
}

/** The command that updates a package install, shown after "Update it with your system's software updates or". */
export const PACKAGE_UPDATE_COMMAND = "sudo apt install talvoy";

export type DownloadEvent =
  | { event: "Started"; data: { contentLength?: number } }
  | { event: "Progress"; data: { chunkLength: number } }
  | { event: "Finished"; data?: unknown };

export type UpdateState =
  | { kind: "idle" }
  /** A newer version exists; the package manager installs it. */
  | { kind: "available"; version: string }
  | { kind: "downloading"; version: string; progress: number | null }
  | { kind: "ready"; version: string }
  /** `detail`: the updater's own reason when it refused before downloading anything. */
  | { kind: "error"; message: string; detail?: string };

/** The version of an installed update that waits for a restart; the account menu reads it. */
export const useUpdateReadyStore = create<{ version: string | null; setVersion(v: string | null): void }>((set) => ({
  version: null,
  setVersion: (version) => set({ version }),
}));

/**
 * Compares versions by their first three dot-separated parts, each a decimal integer
 * (anything else, or a missing part, counts as 0). Negative when `a` is lower.
 */
export function compareVersions(a: string, b: string): number {
  const parts = (v: string) =>
    v.split(".").map((p) => (/^\d+$/.test(p.trim()) ? Number.parseInt(p, 10) : 0));
  const pa = parts(a);
  const pb = parts(b);
  for (let i = 0; i < 3; i++) {
    const d = (pa[i] ?? 0) - (pb[i] ?? 0);
    if (d !== 0) return d;
  }
  return 0;
}

export function isBelowMinimum(current: string, minimum: string | null | undefined): boolean {
  return typeof minimum === "string" && minimum !== "" && compareVersions(current, minimum) < 0;
}

export function checkForUpdate(): Promise<UpdateOffer | null> {
  return invokeCommand<UpdateOffer | null>("plugin:updater|check", { timeout: CHECK_TIMEOUT_MS });
}

function downloadEventOf(message: unknown): DownloadEvent | null {
  if (typeof message !== "object" || message === null) return null;
  const m = message as Record<string, unknown>;
  if (typeof m.event === "string" && (m.event === "Started" || m.event === "Progress" || m.event === "Finished")) {
    return m as unknown as DownloadEvent;
  }
  return downloadEventOf(m.payload ?? m.message);
}

/** Downloads and installs an offer; `onEvent` receives the download events in order. */
export async function downloadAndInstall(offer: UpdateOffer, onEvent: (e: DownloadEvent) => void = () => {}): Promise<void> {
  const bridge = nativeBridge();
  const channel = bridge.registerCallback((message) => {
    const event = downloadEventOf(message);
    if (event) onEvent(event);
  });
  try {
    await invokeCommand("plugin:updater|download_and_install", { rid: offer.rid, onEvent: `__CHANNEL__:${channel}` });
  } finally {
    bridge.unregisterCallback(channel);
  }
}

/** The restart that follows an installed update, once the unsaved-work guard agrees. */
export async function restartForUpdate(): Promise<void> {
  if (await confirmLeave("restart")) await restartApp();
}

/**
 * The version whose notice the user hid, kept in the page's storage: the notice stays hidden for it
 * at the next starts too (a package install waits for the package manager, which may take days),
 * and a newer version shows it again.
 */
export const HIDDEN_UPDATE_KEY = appKey("update-hidden");

function readHiddenVersion(): string | null {
  try {
    return localStore()?.getItem(HIDDEN_UPDATE_KEY) ?? null;
  } catch {
    return null;
  }
}

function keepHiddenVersion(version: string): void {
  try {
    localStore()?.setItem(HIDDEN_UPDATE_KEY, version);
  } catch {
    // Storage refused: the notice stays hidden for this run only.
  }
}

/** Periodic update checks with download and installation in the background. */
export function useUpdateCheck(enabled: boolean) {
  const [state, setState] = useState<UpdateState>({ kind: "idle" });
  const [dismissed, setDismissed] = useState(false);
  const running = useRef(false);
  const installed = useRef(false);
  // The version whose notice the user hid in this run; the kept one counts until then.
  const hidden = useRef<string | null>(null);

  const check = useCallback(async (fromRetry: boolean) => {
    if (running.current || installed.current) return;
    running.current = true;
    try {
      let offer: UpdateOffer | null;
      try {
        offer = await checkForUpdate();
      } catch (error) {
        console.warn("Update check failed", error);
        if (fromRetry) setState({ kind: "idle" });
        return;
      }
      if (!offer) return;
      const version = offer.version;
      const hiddenHere = (hidden.current ?? readHiddenVersion()) === version;
      if (updatedByPackage(offer)) {
        if (hiddenHere) return;
        setDismissed(false);
        setState({ kind: "available", version });
        return;
      }
      // A download the user hid for this version (a start ago, say) goes on out of sight.
      setDismissed(hiddenHere);
      setState({ kind: "downloading", version, progress: null });
      let total = 0;
      let received = 0;
      let started = false;
      try {
        await downloadAndInstall(offer, (e) => {
          started = true;
          if (e.event === "Started") total = e.data.contentLength ?? 0;
          if (e.event === "Progress") {
            received += e.data.chunkLength;
            if (total > 0) setState({ kind: "downloading", version, progress: Math.min(1, received / total) });
          }
        });
      } catch (error) {
        console.error("Update failed", error);
        setDismissed(false);
        const detail = !started && typeof error === "string" && error !== "" ? error : undefined;
        setState({ kind: "error", message: "Could not update Talvoy.", detail });
        return;
      }
      installed.current = true;
      setState({ kind: "ready", version });
      useUpdateReadyStore.getState().setVersion(version);
    } finally {
      running.current = false;
    }
  }, []);

  useEffect(() => {
    if (!enabled) return;
    const first = setTimeout(() => void check(false), FIRST_CHECK_DELAY_MS);
    const every = setInterval(() => void check(false), CHECK_INTERVAL_MS);
    return () => {
      clearTimeout(first);
      clearInterval(every);
    };
  }, [enabled, check]);

  const retry = useCallback(() => {
    setState({ kind: "idle" });
    void check(true);
  }, [check]);
  // A failure is hidden for now only: the next one shows again.
  const dismiss = useCallback(() => {
    if (state.kind === "available" || state.kind === "downloading" || state.kind === "ready") {
      hidden.current = state.version;
      keepHiddenVersion(state.version);
    }
    setDismissed(true);
  }, [state]);

  return { state: dismissed ? ({ kind: "idle" } as UpdateState) : state, retry, dismiss };
}

export { hasNativeBridge };
