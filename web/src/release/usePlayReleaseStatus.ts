// What the Google Play panel reads: the key and package, the release status (read again often for a
// while after a release action), the bundles in the project folder and the listing's release notes.
import { useCallback, useMemo, useState } from "react";
import { api } from "../backend/api";
import { useQueryState } from "../backend/queryState";
import type { PlayListingRow } from "../backend/storeRecords";
import { client } from "../native/client";
import type { PlayReleaseStatus } from "../native/types";
import type { UiProject } from "../store/uiStore";
import { playConsoleLinks } from "../shared/stores/consoleLinks";
import { useStoreCredential } from "../shared/stores/useStoreCredential";
import { useLocalBuilds } from "./useLocalBuilds";
import { useReleaseStatus } from "./useReleaseStatus";

/** Status is read again every minute for ten minutes after a release action. */
export const PLAY_POLL_MS = 60_000;
export const PLAY_POLL_WINDOW_MS = 10 * 60_000;

export function usePlayReleaseStatus(project: UiProject, active: boolean) {
  const credential = useStoreCredential(project.id, "google_play");
  const packageName = project.playPackageName ?? "";
  const links = useMemo(
    () =>
      playConsoleLinks(
        packageName,
        project.playDeveloperId,
        project.playConsoleAppId,
      ),
    [packageName, project.playDeveloperId, project.playConsoleAppId],
  );
  const [lastReleaseAt, setLastReleaseAt] = useState(0);
  const key =
    credential && packageName ? `play:${project.id}:${packageName}` : null;
  const load = useCallback(
    () =>
      client.getPlayReleaseStatus({
        credentialId: credential ?? "",
        packageName,
      }),
    [credential, packageName],
  );
  const pollMs = useCallback(
    () =>
      Date.now() - lastReleaseAt < PLAY_POLL_WINDOW_MS ? PLAY_POLL_MS : null,
    [lastReleaseAt],
  );
  const {
    status,
    error: loadError,
    loading,
    refresh,
    setStatus,
  } = useReleaseStatus<PlayReleaseStatus>({ key, load, active, pollMs });
  const local = useLocalBuilds(
    project.folderPath,
    "aab",
    active && Boolean(packageName),
  );
  // The release notes come from the listing; their failure is shown here, not for the section.
  const { data: rows, error: notesError, retry: retryNotes } = useQueryState<PlayListingRow[]>(api.playListings.byProject, {
    projectId: project.id,
  });
  const notes = (rows ?? [])
    .map((r) => ({ locale: r.draft.locale, text: r.draft.releaseNotes ?? "" }))
    .filter((n) => n.text.trim() !== "");

  /** Starts the window of frequent reads after a release action. */
  const noteRelease = () => setLastReleaseAt(Date.now());

  return {
    credential,
    packageName,
    links,
    status,
    loadError,
    loading,
    refresh,
    setStatus,
    local,
    notes,
    notesError,
    retryNotes,
    noteRelease,
  };
}
