// The dialogs of a splash install: where the app is, the changes to confirm, and the note when done.
import { Button } from "../kit/Button";
import { Dialog } from "../kit/Dialog";
import { Tooltip } from "../kit/Tooltip";
import type { InstallPlan } from "./splashPlans";
import { SETUP_LABELS, type SplashSetup } from "./splashModel";
import type { InstallStep } from "./useSplashInstall";

export interface SplashInstallDialogProps {
  install: InstallStep;
  busy: boolean;
  onClose: () => void;
  onChooseFolder: () => void;
  onConfirm: (plan: InstallPlan, setup: Exclude<SplashSetup, { kind: "none" }>) => void;
}

export function SplashInstallDialog({ install, busy, onClose, onChooseFolder, onConfirm }: SplashInstallDialogProps) {
  return (
    <>
      {install.kind === "where" && (
        <Dialog
          title={install.noSetup ? "No splash setup found" : "Where is your app?"}
          onClose={onClose}
          footer={
            <>
              <Button variant="secondary" onClick={onClose}>
                Cancel
              </Button>
              <Button onClick={onChooseFolder}>{install.noSetup ? "Choose another" : "Choose folder"}</Button>
            </>
          }
        >
          <p>
            {install.noSetup
              ? "Talvoy installs into Expo, Flutter and Xcode apps. Pick another folder, or export the images."
              : "Pick the app's code folder. Talvoy supports Expo, Flutter and Xcode projects."}
          </p>
        </Dialog>
      )}
      {install.kind === "confirm" && (
        <Dialog
          title={`Install into ${SETUP_LABELS[install.setup.kind]} app`}
          onClose={() => !busy && onClose()}
          dismissable={!busy}
          footer={
            <>
              <Button variant="secondary" disabled={busy} onClick={onClose}>
                Cancel
              </Button>
              <Button loading={busy} onClick={() => onConfirm(install.plan, install.setup)}>
                Install
              </Button>
            </>
          }
        >
          <Tooltip label="Your version control can undo it.">
            <p tabIndex={0}>Replaces the current splash.</p>
          </Tooltip>
          <ul className="pj-changes">
            {install.plan.changes.map((c) => (
              <li key={c}>
                <code>{c}</code>
              </li>
            ))}
          </ul>
          {install.setup.kind === "flutter" && !install.setup.hasPackage && (
            <p className="pj-warning">Add flutter_native_splash to dev_dependencies first.</p>
          )}
        </Dialog>
      )}
      {install.kind === "done" && (
        <Dialog title="Installed" onClose={onClose} footer={<Button onClick={onClose}>Done</Button>}>
          <p>{install.note}</p>
        </Dialog>
      )}
    </>
  );
}
