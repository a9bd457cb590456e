// The Google Play editor's Refresh, with its progress, and the refresh a completed publish asks for.
import { useRef, useState } from "react";
import type { BackendClient } from "../../backend/client";
import type { CommandOperations } from "../../native/operations";
import { storageFunctions, type StoreBackend } from "../../shared/stores/storeBackend";
import type { UiProject } from "../../store/uiStore";
import type { uploadToStorage } from "../../uploads/r2Uploads";
import type { Activity, Message } from "./playListingActivity";
import { pullPlayListing } from "./playPull";
import type { PullProgress } from "../ListingLayout";

export const LINK_PLAY_APP_FIRST = "Link this project to a Google Play app first.";

export interface PlayRefreshOptions {
  project: UiProject;
  commands: CommandOperations;
  backend: BackendClient;
  sb: StoreBackend;
  upload: typeof uploadToStorage | undefined;
  credentialId: string | null;
  active: string;
  setActive: (code: string) => void;
  setActivity: (activity: Activity) => void;
  setMessage: (message: Message) => void;
  showError: (error: unknown) => void;
}

export function usePlayRefresh({ project, commands, backend, sb, upload, credentialId, active, setActive, setActivity, setMessage, showError }: PlayRefreshOptions) {
  const projectId = project.id;
  const [pullProgress, setPullProgress] = useState<PullProgress>(null);

  // Refreshing: the app's listing and images into the project, then the pulled languages shown.
  const refresh = async (packageName = project.playPackageName, afterPublish = false) => {
    if (!credentialId || !packageName) {
      setMessage({ tone: "error", text: LINK_PLAY_APP_FIRST });
      return;
    }
    setActivity("pull");
    setPullProgress({ label: "Loading the listing from Google Play", done: 0, total: 0 });
    try {
      const outcome = await pullPlayListing({
        commands,
        backend: sb,
        storage: storageFunctions(backend),
        ...(upload ? { upload } : {}),
        projectId,
        credentialId,
        packageName,
        onProgress: (done, total) => total > 0 && setPullProgress({ label: "Copying images from Google Play", done, total }),
      });
      if (outcome.locales.length > 0 && !outcome.locales.includes(active)) setActive(outcome.locales[0]!);
      setMessage({ tone: "success", text: afterPublish ? "Published to Google Play." : outcome.summaries.message });
    } catch (e) {
      showError(e);
    } finally {
      setPullProgress(null);
      setActivity(null);
    }
  };
  const refreshRef = useRef(refresh);
  refreshRef.current = refresh;

  return { refresh, refreshRef, pullProgress };
}
