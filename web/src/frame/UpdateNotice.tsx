import { useEffect, useState } from "react";
import { useQuery } from "../backend/hooks";
import { openExternal } from "../errors/openExternal";
import { Button, IconButton } from "../kit/Button";
import { Dialog } from "../kit/Dialog";
import { Notice, ProgressBar } from "../kit/status";
import { hasNativeBridge } from "../native/bridge";
import { AppIdentity } from "../store/identity";
import { CloseIcon } from "../kit/icons";
import { confirmLeave } from "../shared/ui/unsavedWork";
import { exitApp } from "./appProcess";
import {
  APP_VERSION,
  PACKAGE_UPDATE_COMMAND,
  checkForUpdate,
  downloadAndInstall,
  isBelowMinimum,
  restartForUpdate,
  updatedByPackage,
  useUpdateCheck,
  type UpdateOffer,
} from "./updates";

/** How a package install is updated: by the package manager, never by Talvoy itself. */
function PackageUpdateText() {
  return (
    <p className="fr-update-text">
      Update it with your system's software updates or <code>{PACKAGE_UPDATE_COMMAND}</code>.
    </p>
  );
}

function headline(state: { kind: "available" | "downloading" | "ready"; version: string }): string {
  if (state.kind === "available") return `Talvoy ${state.version} is available`;
  return state.kind === "downloading" ? `Updating to ${state.version}` : `Talvoy ${state.version} is ready`;
}

/** The update notice in the window's lower right corner. */
export function UpdateNotice() {
  const { state, retry, dismiss } = useUpdateCheck(true);
  if (state.kind === "idle") return null;
  return (
    <div className="fr-update-notice">
      {state.kind === "error" ? (
        <Notice
          tone="error"
          onDismiss={dismiss}
          action={
            <Button variant="secondary" size="sm" onClick={retry}>
              Retry
            </Button>
          }
        >
          {state.message}
          {state.detail && <span className="fr-update-detail">{state.detail}</span>}
        </Notice>
      ) : (
        <div className="fr-update-card">
          <div className="fr-update-head">
            <span className="fr-ellipsis">{headline(state)}</span>
            <IconButton label="Hide" size="xs" onClick={dismiss}>
              <CloseIcon size={14} />
            </IconButton>
          </div>
          {state.kind === "available" ? (
            <PackageUpdateText />
          ) : state.kind === "downloading" ? (
            <ProgressBar label={`Updating to ${state.version}`} value={state.progress ?? undefined} />
          ) : (
            <div className="fr-update-actions">
              <Button size="sm" onClick={() => void restartForUpdate()}>
                Restart
              </Button>
            </div>
          )}
        </div>
      )}
    </div>
  );
}

/** Blocks a build below the backend's minimum supported version until it is updated. */
export function MinimumVersionDialog() {
  const minimum = useQuery<string | null>("appVersion:minimumDesktopVersion");
  const blocked = isBelowMinimum(APP_VERSION, minimum);
  const [busy, setBusy] = useState(false);
  const [failed, setFailed] = useState(false);
  // A package install cannot update itself: the dialog names the newer version and how to get it.
  const [packageNews, setPackageNews] = useState<UpdateOffer | null>(null);

  useEffect(() => {
    if (!blocked || !hasNativeBridge()) return;
    let live = true;
    checkForUpdate().then(
      (offer) => live && offer && updatedByPackage(offer) && setPackageNews(offer),
      () => {},
    );
    return () => {
      live = false;
    };
  }, [blocked]);
  if (!blocked) return null;

  const update = async () => {
    setBusy(true);
    try {
      if (!hasNativeBridge()) throw new Error("Updates need the desktop application");
      const offer = await checkForUpdate();
      if (!offer) throw new Error("No update is offered");
      if (updatedByPackage(offer)) {
        setPackageNews(offer);
        return;
      }
      await downloadAndInstall(offer);
      await restartForUpdate();
    } catch (error) {
      console.error("Update failed", error);
      setFailed(true);
    } finally {
      setBusy(false);
    }
  };
  const quit = async () => {
    if (await confirmLeave("quit")) await exitApp(0);
  };

  return (
    <Dialog title="Update Talvoy" size="sm" className="fr-no-close" dismissable={false} closeOnBackdrop={false} onClose={() => {}}>
      <p>This version is no longer supported. Update to keep working.</p>
      {packageNews && (
        <>
          <p>Talvoy {packageNews.version} is available.</p>
          <PackageUpdateText />
        </>
      )}
      <div className="fr-dialog-actions">
        {packageNews ? (
          <Button onClick={() => void quit()}>Quit</Button>
        ) : failed ? (
          <Button onClick={() => void openExternal(`${AppIdentity.siteUrl}/download`)}>Download</Button>
        ) : (
          <Button disabled={busy} onClick={() => void update()}>
            {busy ? "Updating…" : "Update now"}
          </Button>
        )}
      </div>
    </Dialog>
  );
}
