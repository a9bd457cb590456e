// "Clean up assets": the project's assets of one kind, unused ones first in view, to delete several
// at once.
import { useState } from "react";
import { Button, Dialog, SegmentedControl, Switch } from "../../../kit";
import { usageLine, type AssetTab, type AssetUse, type EditorAsset } from "./assetRules";

const KINDS: { value: AssetTab; label: string; one: string }[] = [
  { value: "screenshot", label: "Screenshots", one: "screenshot" },
  { value: "image", label: "Images", one: "image" },
  { value: "render", label: "Renders", one: "render" },
];

export interface CleanUpDialogProps {
  assets: readonly EditorAsset[];
  /** Undefined until the uses are known. */
  uses: ((assetId: string) => readonly AssetUse[]) | undefined;
  initialTab: AssetTab;
  /** Runs the batch deletion (with its confirmation); true when it went ahead. */
  onDelete: (assetIds: string[]) => Promise<boolean>;
  onClose: () => void;
}

export function CleanUpDialog({ assets, uses, initialTab, onDelete, onClose }: CleanUpDialogProps) {
  const [tab, setTab] = useState<AssetTab>(initialTab);
  const [unusedOnly, setUnusedOnly] = useState(true);
  const [selected, setSelected] = useState<string[]>([]);
  const [deleting, setDeleting] = useState(false);
  const ofKind = (kind: AssetTab) => assets.filter((a) => a.kind === kind && !a.logo);
  const shown = ofKind(tab).filter((a) => !unusedOnly || (uses?.(a.assetId).length ?? 0) === 0);
  const kind = KINDS.find((k) => k.value === tab)!;
  const remove = async () => {
    setDeleting(true);
    try {
      if (await onDelete(selected)) setSelected([]);
    } finally {
      setDeleting(false);
    }
  };
  return (
    <Dialog
      title="Clean up assets"
      size="lg"
      dismissable={!deleting}
      onClose={onClose}
      footer={
        <>
          <span style={{ flex: 1 }}>{`${selected.length} selected`}</span>
          <Button variant="secondary" disabled={deleting} onClick={onClose}>
            Done
          </Button>
          <Button variant="danger" disabled={selected.length === 0 || deleting} onClick={() => void remove()}>
            Delete
          </Button>
        </>
      }
    >
      <SegmentedControl<AssetTab>
        ariaLabel="Asset kind"
        value={tab}
        options={KINDS.map((k) => ({ value: k.value, label: `${k.label} (${ofKind(k.value).length})` }))}
        onChange={(t) => (setTab(t), setSelected([]))}
      />
      <div style={{ display: "flex", gap: 8, alignItems: "center", margin: "8px 0" }}>
        <Switch label="Unused only" checked={unusedOnly} onChange={setUnusedOnly} />
        <span>Unused only</span>
        <span style={{ flex: 1 }} />
        {selected.length < shown.length ? (
          <Button size="sm" variant="ghost" onClick={() => setSelected(shown.map((a) => a.assetId))}>
            Select all
          </Button>
        ) : (
          <Button size="sm" variant="ghost" onClick={() => setSelected([])}>
            Select none
          </Button>
        )}
      </div>
      {uses === undefined ? (
        <p>Loading…</p>
      ) : shown.length === 0 ? (
        <p>{unusedOnly ? `Every ${kind.one} is in use` : `No ${kind.label.toLowerCase()} yet`}</p>
      ) : (
        <ul style={{ listStyle: "none", padding: 0, margin: 0, display: "grid", gridTemplateColumns: "repeat(5, 1fr)", gap: 6 }}>
          {shown.map((asset) => {
            const on = selected.includes(asset.assetId);
            const line = usageLine(uses(asset.assetId));
            return (
              <li key={asset.assetId}>
                <button
                  type="button"
                  aria-pressed={on}
                  onClick={() => setSelected((s) => (on ? s.filter((id) => id !== asset.assetId) : [...s, asset.assetId]))}
                  style={{ display: "grid", gap: 2, width: "100%", fontSize: 11, padding: 4, borderRadius: 6, background: "white", border: on ? "2px solid #fb9f21" : "1px solid #e2e8f0" }}
                >
                  {asset.thumbnailUrl || asset.url ? <img src={asset.thumbnailUrl ?? asset.url} alt="" style={{ width: "100%", height: 70, objectFit: "contain" }} /> : null}
                  <span>{asset.fileName || "Untitled image"}</span>
                  <span title={line.tooltip}>{on ? `✓ ${line.text}` : line.text}</span>
                </button>
              </li>
            );
          })}
        </ul>
      )}
    </Dialog>
  );
}
