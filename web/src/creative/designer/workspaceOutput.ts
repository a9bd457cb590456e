// The designer's output: exporting the checked screenshots (or the installer background) into a folder,
// and installing the installer background into the app's own config.
import { useState } from "react";
import { useBackend } from "../../backend/hooks";
import { failureMessage } from "../../errors/failure";
import { confirmDialog } from "../../kit";
import { client } from "../../native/client";
import type { UiProject } from "../../store/uiStore";
import type { DesignDocument } from "../../shared/design/schema";
import type { DesignTarget } from "../../shared/design/targets";
import { saveExportsToFolder } from "../../shared/media/exportImages";
import type { UrlLookup } from "../artboardRenderer";
import { countText } from "../texts";
import { planInstallerInstall } from "./installer";
import { installerFiles } from "./installerExport";
import { installerPictures } from "./installerPictures";
import { lockPublishingIdentity, screenshotFiles } from "./output";
import type { DesignerSession } from "./session";
import type { WorkspaceVariant } from "./targetChoice";
import { hasNativeBridge } from "../../native/bridge";

export interface WorkspaceOutputOptions {
  session: DesignerSession;
  busy: DesignerSession["view"]["busy"];
  document: DesignDocument | null;
  projectId: string;
  project: UiProject;
  variant: WorkspaceVariant;
  target: DesignTarget;
  locale: string;
  checkedArtboards: string[];
  assetUrls: UrlLookup;
}

export function useWorkspaceOutput({
  session,
  busy,
  document,
  projectId,
  project,
  variant,
  target,
  locale,
  checkedArtboards,
  assetUrls,
}: WorkspaceOutputOptions) {
  const backend = useBackend();
  const [notice, setNotice] = useState<string | null>(null);
  /** Exports `ids`, else the artboards checked in the strip, else the included ones. */
  const exportFiles = async (ids: readonly string[] = checkedArtboards) => {
    if (!document || busy) return;
    session.set({ busy: "export", error: null });
    setNotice(null);
    try {
      // The identity is locked while the files render; nothing is saved before it is.
      const locked = hasNativeBridge() ? lockPublishingIdentity(backend, projectId) : Promise.resolve();
      const rendered = variant === "installer" ? installerFiles(document, locale, assetUrls) : screenshotFiles(project.name, document, locale, ids, target, assetUrls);
      const [files] = await Promise.all([rendered, locked]);
      const outcome = await saveExportsToFolder(files);
      if (outcome) {
        const text = countText({ one: "Exported <n> screenshot", other: "Exported <n> screenshots" }, outcome.saved);
        setNotice(outcome.folder ? `${text} to ${outcome.folder}` : text);
      }
    } catch (error) {
      console.error("Export failed", error);
      session.set({ error: failureMessage(error) });
    } finally {
      session.set({ busy: null });
    }
  };

  const installIntoApp = async () => {
    const folder = project.folderPath;
    const first = document?.artboards[0];
    if (!folder || !first || !document || busy) return;
    session.set({ busy: "install", error: null });
    try {
      const configs = await client.readInstallerConfigs(folder);
      const plan = planInstallerInstall(configs, await installerPictures(first, locale, document.locale, assetUrls));
      const confirmed = await confirmDialog({ title: "Install into the app?", items: plan.files.map((f) => f.path), confirmLabel: "Install" });
      if (!confirmed) return;
      await client.writeSplashFiles({ root: folder, files: plan.files });
      setNotice("Installed. Your next build uses it");
    } catch (error) {
      session.set({ error: failureMessage(error) });
    } finally {
      session.set({ busy: null });
    }
  };

  return { notice, setNotice, exportFiles, installIntoApp };
}
