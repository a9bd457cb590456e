// One asset of Apple's library, opened: its image, state and Apple's errors, with submitting it for
// review and archiving or unarchiving it; the view's error and notice show here while it is open.
import { Button } from "../kit/Button";
import { Dialog } from "../kit/Dialog";
import { Notice } from "../kit/status";
import { assetErrorTexts, type Resource } from "../shared/sync/syncSource";
import { stateLabel, thumbnailUrl } from "./creativeLabels";
import { attr, text } from "./resourceFields";

export interface AssetDetailDialogProps {
  openedAsset: Resource;
  busy: boolean;
  error: string | null;
  notice: string | null;
  onClose: () => void;
  submit: (item: Resource) => Promise<void>;
  archive: (asset: Resource) => Promise<void>;
}

export function AssetDetailDialog({ openedAsset, busy, error, notice, onClose, submit, archive }: AssetDetailDialogProps) {
  return (
    <Dialog
      title={text(attr(openedAsset, "fileName"))}
      dismissable={!busy}
      onClose={onClose}
      footer={
        <>
          <Button variant="secondary" disabled={busy || !["PREPARE_FOR_SUBMISSION", "COMPLETE", "REJECTED"].includes(String(attr(openedAsset, "state")))} onClick={() => void submit(openedAsset)}>
            Submit for Review
          </Button>
          <Button variant="secondary" disabled={busy} onClick={() => void archive(openedAsset)}>
            {attr(openedAsset, "state") === "ARCHIVED" ? "Unarchive" : "Archive"}
          </Button>
        </>
      }
    >
      {thumbnailUrl(openedAsset) && <img className="cr-detail-image" src={thumbnailUrl(openedAsset)!} alt="" />}
      <p>Status: {stateLabel(attr(openedAsset, "state"))}</p>
      {assetErrorTexts(openedAsset).map((t) => (
        <p key={t} className="cr-error-text">
          {t}
        </p>
      ))}
      {error && <Notice tone="error">{error}</Notice>}
      {notice && <Notice tone="success">{notice}</Notice>}
    </Dialog>
  );
}
