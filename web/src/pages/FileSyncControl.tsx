import { useState } from "react";
import { failureMessage } from "../errors/failure";
import { Button } from "../kit/Button";
import { Spoken } from "../kit/spoken";
import { Dialog } from "../kit/Dialog";
import { commands } from "../native/commands";
import { hasNativeBridge } from "../native/bridge";
import { useLinkFolder } from "../project/public";
import { SYNC_LABELS, type SyncState } from "./pageFileSync";
import type { PageFileSync } from "./usePageFileSync";

const TONES: Readonly<Record<SyncState, string>> = {
  unlinked: "is-grey",
  missing: "is-amber",
  synced: "is-live",
  conflict: "is-amber",
  "file-ahead": "is-amber",
  "page-ahead": "is-amber",
};

function fileName(path: string): string {
  return path.split("/").at(-1) ?? path;
}

/** The tool row's button for the document's file in the app's code. */
export function FileSyncButton({
  sync,
  onOpen,
}: {
  sync: PageFileSync;
  onOpen: () => void;
}) {
  return (
    <Button
      size="sm"
      variant="ghost"
      title={
        sync.filePath
          ? `${sync.filePath}: ${SYNC_LABELS[sync.state]}`
          : "Keep this page as a file in your app's code"
      }
      onClick={onOpen}
    >
      <span className={`pages-dot ${TONES[sync.state]}`} />{" "}
      {sync.filePath ? fileName(sync.filePath) : "Sync with code…"}
    </Button>
  );
}

/** "Keep which one?" when the page and the file both changed. */
export function ConflictBanner({ sync }: { sync: PageFileSync }) {
  if (sync.state !== "conflict") return null;
  const file = sync.filePath ? fileName(sync.filePath) : null;
  return (
    <div role="alert" className="pages-row pages-conflict">
      <span>The page and the project file both changed. Keep which one?</span>
      <Button
        size="sm"
        variant="secondary"
        disabled={Boolean(sync.busy)}
        onClick={sync.pull}
      >
        Use file
        {file && <Spoken>{file}</Spoken>}
      </Button>
      <Button
        size="sm"
        variant="secondary"
        disabled={Boolean(sync.busy)}
        onClick={() => void sync.push()}
      >
        Use page
        {file && <Spoken>for {file}</Spoken>}
      </Button>
    </div>
  );
}

/** "Sync with your code": link, create, change or stop the document's file. */
export function FileSyncDialog({
  sync,
  kind,
  projectId,
  folder,
  onClose,
}: {
  sync: PageFileSync;
  kind: string;
  projectId: string;
  folder: string | undefined;
  onClose: () => void;
}) {
  const linkFolder = useLinkFolder(projectId);
  const [error, setError] = useState<string | null>(null);
  const desktop = hasNativeBridge();
  const pick = async () => {
    setError(null);
    try {
      const path = await commands().pickProjectFile(folder!);
      if (path) await sync.link(path);
    } catch (e) {
      setError(failureMessage(e));
    }
  };
  const chooseFolder = async () => {
    setError(null);
    try {
      await linkFolder(undefined);
    } catch (e) {
      setError(failureMessage(e));
    }
  };
  return (
    <Dialog
      title="Sync with your code"
      onClose={onClose}
      headerActions={
        sync.filePath ? (
          <span className="pages-row">
            <span className="pages-badge">{SYNC_LABELS[sync.state]}</span>
            <Button
              size="sm"
              variant="ghost"
              onClick={() => void sync.refresh()}
            >
              Read file again
            </Button>
          </span>
        ) : undefined
      }
    >
      <p>
        Talvoy keeps this page as a Markdown file in your app's code. Edit
        either one, or let a coding agent change the file, and the other
        follows.
      </p>
      {!folder ? (
        <div className="pages-row">
          <span>Choose the app's code folder first.</span>
          <Button
            size="sm"
            disabled={!desktop}
            onClick={() => void chooseFolder()}
          >
            Choose folder
          </Button>
        </div>
      ) : sync.filePath ? (
        <div className="pages-row">
          <code>{sync.filePath}</code>
          {!sync.exists && sync.state === "missing" && (
            <Button
              size="sm"
              disabled={Boolean(sync.busy)}
              onClick={() => void sync.create()}
            >
              Create
            </Button>
          )}
          <Button
            size="sm"
            variant="secondary"
            disabled={!desktop}
            onClick={() => void pick()}
          >
            Change
          </Button>
          <Button size="sm" variant="ghost" onClick={() => void sync.link("")}>
            Stop syncing
          </Button>
        </div>
      ) : (
        <div className="pages-row">
          <Button
            size="sm"
            disabled={Boolean(sync.busy)}
            onClick={() => void sync.create()}
          >
            {`Create docs/${kind}.md`}
          </Button>
          <Button
            size="sm"
            variant="secondary"
            disabled={!desktop}
            onClick={() => void pick()}
          >
            Use existing file…
          </Button>
        </div>
      )}
      <ConflictBanner sync={sync} />
      {(error ?? sync.error) && (
        <p role="alert" className="pages-warning">
          {error ?? sync.error}
        </p>
      )}
    </Dialog>
  );
}
