import { useState } from "react";
import { useQuery } from "../backend/hooks";
import { openExternal } from "../errors/openExternal";
import { Button, IconButton } from "../kit/Button";
import { Dialog } from "../kit/Dialog";
import { Notice, ProgressBar } from "../kit/status";
import { hasNativeBridge } from "../native/bridge";
import { AppIdentity } from "../store/identity";
import { CloseIcon } from "../kit/icons";
import {
  APP_VERSION,
  checkForUpdate,
  downloadAndInstall,
  isBelowMinimum,
  restartForUpdate,
  useUpdateCheck,
} from "./updates";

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
        </Notice>
      ) : (
        <div className="fr-update-card">
          <div className="fr-update-head">
            <span className="fr-ellipsis">
              {state.kind === "downloading" ? `Updating to ${state.version}` : `Talvoy ${state.version} is ready`}
            </span>
            <IconButton label="Hide" size="xs" onClick={dismiss}>
              <CloseIcon size={14} />
            </IconButton>
          </div>
          {state.kind === "downloading" ? (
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
  const [busy, setBusy] = useState(false);
  const [failed, setFailed] = useState(false);
  if (!isBelowMinimum(APP_VERSION, minimum)) return null;

  const update = async () => {
    setBusy(true);
    try {
      if (!hasNativeBridge()) throw new Error("Updates need the desktop application");
      const offer = await checkForUpdate();
      if (!offer) throw new Error("No update is offered");
      await downloadAndInstall(offer);
      await restartForUpdate();
    } catch (error) {
      console.error("Update failed", error);
      setFailed(true);
    } finally {
      setBusy(false);
    }
  };

  return (
    <Dialog title="Update Talvoy" size="sm" className="fr-no-close" dismissable={false} closeOnBackdrop={false} onClose={() => {}}>
      <p>This version is no longer supported. Update to keep working.</p>
      <div className="fr-dialog-actions">
        {failed ? (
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
