import { useCallback, useEffect, useRef, useState } from "react";
import { useMutation, useQuery } from "../backend/hooks";
import { useUnsavedWork } from "../shared/ui/unsavedWork";
import { hasNativeBridge } from "../native/bridge";
import { commands } from "../native/commands";
import { loadDrawableImage } from "./imageLoading";
import {
  DEFAULT_SPLASH,
  cornerBackground,
  currentSplash,
  detectSetup,
  settingsFromRecord,
  settingsToSave,
  type CurrentSplash,
  type SplashScanResult,
  type SplashSettings,
  type SplashSetup,
} from "./splashModel";

export const SPLASH_SAVE_DELAY_MS = 500;

export interface SplashRecord extends Record<string, unknown> {
  logoUrl?: string;
  darkLogoUrl?: string;
  brandImageUrl?: string;
  installedAt?: number;
}

export interface FolderDetection {
  scan: SplashScanResult | null;
  setup: SplashSetup;
  current: CurrentSplash;
  folderLogo: string | null;
}

const EMPTY: FolderDetection = { scan: null, setup: { kind: "none" }, current: { images: [] }, folderLogo: null };

function asScan(value: unknown): SplashScanResult | null {
  if (typeof value !== "object" || value === null) return null;
  const v = value as Record<string, unknown>;
  const files = (x: unknown) =>
    Array.isArray(x) ? x.filter((f): f is { path: string; content: string } => typeof f?.path === "string" && typeof f?.content === "string") : [];
  const paths = (x: unknown) => (Array.isArray(x) ? x.filter((p): p is string => typeof p === "string") : []);
  return {
    appJson: files(v.appJson),
    appConfig: paths(v.appConfig),
    pubspec: files(v.pubspec),
    splashYaml: files(v.splashYaml),
    storyboards: files(v.storyboards),
    assetCatalogs: paths(v.assetCatalogs),
  };
}

/** What the linked folder holds, read again on every folder change; answers of an earlier run are dropped. */
export function useFolderDetection(folderPath: string | undefined): { detection: FolderDetection | null; rescan: () => void } {
  const [state, setState] = useState<{ folder: string | undefined; run: number; detection: FolderDetection } | null>(null);
  const [run, setRun] = useState(0);
  useEffect(() => {
    if (!folderPath || !hasNativeBridge()) {
      setState({ folder: folderPath, run, detection: EMPTY });
      return;
    }
    let live = true;
    void (async () => {
      const scan = asScan(await commands().scanSplashSetup(folderPath).catch(() => null));
      const setup = scan ? detectSetup(scan) : ({ kind: "none" } as const);
      const current = scan ? currentSplash(setup, scan) : { images: [] };
      const folderLogo = await commands()
        .findSplashLogo(folderPath, current.images)
        .catch(() => null);
      if (live) setState({ folder: folderPath, run, detection: { scan, setup, current, folderLogo: folderLogo || null } });
    })();
    return () => {
      live = false;
    };
  }, [folderPath, run]);
  const rescan = useCallback(() => setRun((n) => n + 1), []);
  return { detection: state && state.folder === folderPath && state.run === run ? state.detection : null, rescan };
}

/** The top-left pixel of a picture as a background colour, when it is mostly opaque. */
export async function logoCornerColor(url: string): Promise<string | undefined> {
  try {
    const image = await loadDrawableImage(url);
    const canvas = document.createElement("canvas");
    canvas.width = 1;
    canvas.height = 1;
    const ctx = canvas.getContext("2d");
    if (!ctx) return undefined;
    ctx.drawImage(image, 0, 0, 1, 1, 0, 0, 1, 1);
    return cornerBackground(ctx.getImageData(0, 0, 1, 1).data);
  } catch {
    return undefined;
  }
}

export interface SplashSettingsState {
  record: SplashRecord | null | undefined;
  settings: SplashSettings | null;
  update: (change: (s: SplashSettings) => SplashSettings) => void;
  saveError: unknown;
  flush: () => Promise<void>;
}

/**
 * The project's splash settings: made once per view from the saved record or the defaults, saved
 * 500 ms after the last change. The sent text becomes the baseline only once the save succeeded,
 * so a failed save stays unsaved and goes again with the next change or flush.
 */
export function useSplashSettings(
  projectId: string,
  detection: FolderDetection | null,
  projectLogo: string | undefined,
  corner: (url: string) => Promise<string | undefined> = logoCornerColor,
): SplashSettingsState {
  const native = hasNativeBridge();
  const record = useQuery<SplashRecord | null>("splash:get", native ? { projectId } : "skip");
  const save = useMutation("splash:save");
  const [settings, setSettings] = useState<SplashSettings | null>(null);
  const [saveError, setSaveError] = useState<unknown>(null);
  const baseline = useRef<string | null>(null);
  const latest = useRef<SplashSettings | null>(null);
  const running = useRef<Promise<void> | null>(null);
  const timer = useRef<ReturnType<typeof setTimeout> | null>(null);
  latest.current = settings;

  useEffect(() => {
    if (settings) return;
    if (!native) {
      setSettings(DEFAULT_SPLASH);
      baseline.current = JSON.stringify(settingsToSave(DEFAULT_SPLASH));
      return;
    }
    if (record === undefined) return;
    if (record) {
      const loaded = settingsFromRecord(record);
      baseline.current = JSON.stringify(settingsToSave(loaded));
      setSettings(loaded);
      return;
    }
    if (!detection) return;
    let live = true;
    void (async () => {
      let background = detection.current.background;
      const logo = projectLogo ?? detection.folderLogo ?? undefined;
      if (!background && logo) background = await corner(logo);
      if (!live) return;
      const start = { ...DEFAULT_SPLASH, ...(background ? { background } : {}) };
      baseline.current = JSON.stringify(settingsToSave(DEFAULT_SPLASH));
      setSettings(start);
    })();
    return () => {
      live = false;
    };
  }, [settings, native, record, detection, projectLogo, corner]);

  const flush = useCallback(async (): Promise<void> => {
    if (timer.current) clearTimeout(timer.current);
    timer.current = null;
    if (running.current) await running.current;
    const current = latest.current;
    if (!current || !native) return;
    const text = JSON.stringify(settingsToSave(current));
    if (text === baseline.current) return;
    const job = (async () => {
      try {
        await save({ projectId, settings: JSON.parse(text) });
        baseline.current = text;
        setSaveError(null);
      } catch (error) {
        setSaveError(error);
      }
    })();
    running.current = job;
    try {
      await job;
    } finally {
      if (running.current === job) running.current = null;
    }
  }, [native, projectId, save]);

  const update = useCallback(
    (change: (s: SplashSettings) => SplashSettings) => {
      setSettings((s) => (s ? change(s) : s));
      if (timer.current) clearTimeout(timer.current);
      timer.current = setTimeout(() => void flush(), SPLASH_SAVE_DELAY_MS);
    },
    [flush],
  );

  useEffect(
    () => () => {
      if (timer.current) clearTimeout(timer.current);
    },
    [],
  );

  useUnsavedWork(
    () => native && (running.current !== null || (latest.current !== null && JSON.stringify(settingsToSave(latest.current)) !== baseline.current)),
    flush,
  );

  return { record, settings, update, saveError, flush };
}
