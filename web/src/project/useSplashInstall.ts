// Installing the splash into the linked app folder: where the app is, the plan to confirm, the
// files written, and the install that waits for a newly chosen folder's scan.
import { useEffect, useState } from "react";
import { useBackend } from "../backend/hooks";
import { commands } from "../native/commands";
import type { UiProject } from "../store/uiStore";
import type { SplashSettings, SplashSetup } from "./splashModel";
import { buildPlan, settingsForPlan, type InstallPlan } from "./splashPlans";
import { installPlan } from "./splashInstall";
import { backgroundColor, createSplashRenderer, customArtboardLoader } from "./splashRenderer";
import type { FolderDetection } from "./splashState";

export type InstallStep =
  | { kind: "where"; noSetup: boolean }
  | { kind: "confirm"; plan: InstallPlan; setup: Exclude<SplashSetup, { kind: "none" }> }
  | { kind: "done"; note: string };

export interface SplashInstallOptions {
  project: UiProject;
  settings: SplashSettings | null | undefined;
  renderer: ReturnType<typeof createSplashRenderer> | null;
  setup: SplashSetup;
  detection: FolderDetection | null;
  /** The pictures the splash shows, as the preview has them. */
  images: Parameters<typeof createSplashRenderer>[1];
  linkFolder: (current: string | null) => Promise<string | null | undefined>;
  markInstalled: () => Promise<unknown>;
  rescan: () => void;
  setError: (error: unknown) => void;
}

export function useSplashInstall({ project, settings, renderer, setup, detection, images, linkFolder, markInstalled, rescan, setError }: SplashInstallOptions) {
  const backend = useBackend();
  const [install, setInstall] = useState<InstallStep | null>(null);
  const [busy, setBusy] = useState(false);
  const [pendingInstall, setPendingInstall] = useState<string | null>(null);

  const startInstall = async () => {
    if (!settings || !renderer) return;
    setError(null);
    if (!project.folderPath || setup.kind === "none") {
      setInstall({ kind: "where", noSetup: Boolean(project.folderPath) });
      return;
    }
    setBusy(true);
    try {
      const planSettings =
        settings.mode === "custom"
          ? settingsForPlan(settings, await customArtboardLoader(backend, project.id, project.document)(false).then((f) => (f ? backgroundColor(f.artboard.background) : undefined)))
          : settings;
      const plan = await planFor(planSettings, setup, detection);
      setInstall({ kind: "confirm", plan, setup });
    } catch (e) {
      setError(e);
    } finally {
      setBusy(false);
    }
  };
  const planFor = (planSettings: SplashSettings, s: SplashSetup, d: FolderDetection | null) => {
    const yamlPath = s.kind === "flutter" ? [s.dir, "flutter_native_splash.yaml"].filter(Boolean).join("/") : "";
    return buildPlan(
      planSettings,
      s,
      {
        appJsonText: s.kind === "expo" ? d?.scan?.appJson.find((f) => f.path === s.appJsonPath)?.content : undefined,
        flutterYaml: d?.scan?.splashYaml.find((f) => f.path === yamlPath)?.content,
      },
      createSplashRenderer(planSettings, images, customArtboardLoader(backend, project.id, project.document)),
    );
  };
  const confirmInstall = async (plan: InstallPlan, s: Exclude<SplashSetup, { kind: "none" }>) => {
    if (!project.folderPath) return;
    setBusy(true);
    setError(null);
    try {
      const note = await installPlan(project.folderPath, plan, s.kind, {
        writeFiles: (args) => commands().writeSplashFiles(args),
        runFlutter: (args) => commands().runFlutterSplash(args),
        markInstalled,
      });
      setInstall({ kind: "done", note });
      rescan();
    } catch (e) {
      setError(e);
      setInstall(null);
    } finally {
      setBusy(false);
    }
  };
  const linkFromDialog = async () => {
    try {
      const path = await linkFolder(project.folderPath ?? null);
      setInstall(null);
      if (path) setPendingInstall(path);
    } catch (e) {
      setError(e);
    }
  };
  useEffect(() => {
    if (pendingInstall && project.folderPath === pendingInstall && detection) {
      setPendingInstall(null);
      void startInstall();
    }
    // eslint-disable-next-line react-hooks/exhaustive-deps -- runs once the new folder's scan arrived
  }, [pendingInstall, project.folderPath, detection]);

  return { install, setInstall, busy, startInstall, confirmInstall, linkFromDialog };
}
