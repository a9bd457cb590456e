// The Google Play panel's toolbar: the store switcher, the refresh and its menu (Play Console, an
// upload, the console link), and the link and upload dialogs the menu opens.
import type { ReactNode } from "react";
import { openExternal } from "../errors/openExternal";
import type { LocalBuild, PlayReleaseStatus } from "../native/types";
import type { PlayConsoleLinks } from "../shared/stores/consoleLinks";
import type { UiProject } from "../store/uiStore";
import { BuildUploadDialog } from "./BuildUploadDialog";
import { PlayConsoleLinkDialog } from "./PlayConsoleLinkDialog";
import { ReleaseHeaderActions, type HeaderMenuEntry } from "./pieces";

/** The upload dialog when open, with the local build it starts from. */
export type UploadRequest = { path?: string } | null;

export interface PlayReleaseToolbarProps {
  project: UiProject;
  storeSwitcher: ReactNode;
  status: PlayReleaseStatus | null;
  credential: string | null | undefined;
  loading: boolean;
  onRefresh: () => void;
  links: PlayConsoleLinks | null;
  linking: boolean;
  setLinking: (linking: boolean) => void;
  upload: UploadRequest;
  setUpload: (upload: UploadRequest) => void;
  found: LocalBuild[];
  onUploaded: () => void;
}

export function PlayReleaseToolbar({
  project,
  storeSwitcher,
  status,
  credential,
  loading,
  onRefresh,
  links,
  linking,
  setLinking,
  upload,
  setUpload,
  found,
  onUploaded,
}: PlayReleaseToolbarProps) {
  return (
    <>
      {storeSwitcher}
      {(status || credential) && (
        <ReleaseHeaderActions
          fetchedAt={status?.fetchedAt ?? null}
          loading={loading}
          onRefresh={onRefresh}
          {...(links
            ? {
                menu: [
                  {
                    label: "Open Play Console",
                    run: () => void openExternal(links.dashboard),
                  },
                  {
                    label: "Releases",
                    run: () => void openExternal(links.releases),
                  },
                  {
                    label: "Upload bundle…",
                    run: () => credential && setUpload({}),
                    separated: true,
                  },
                  {
                    label: links.exact
                      ? "Change Play Console link"
                      : "Link Play Console",
                    run: () => setLinking(true),
                  },
                ] satisfies HeaderMenuEntry[],
              }
            : {})}
        />
      )}
      {linking && (
        <PlayConsoleLinkDialog
          project={project}
          onClose={() => setLinking(false)}
        />
      )}
      {upload && credential && (
        <BuildUploadDialog
          project={project}
          store="google_play"
          credentialId={credential}
          found={found}
          {...(upload.path ? { initialPath: upload.path } : {})}
          onUploaded={onUploaded}
          onClose={() => setUpload(null)}
        />
      )}
    </>
  );
}
