// What the workspace shows when the target has no design: the design it can reuse (with why not
// when it cannot), the copy source to pick for header and search art, a new design from the
// template, another target or the image design to open, and "Recently deleted".
import { Button, Select } from "../../kit";
import type { DesignDocument } from "../../shared/design/schema";
import { targetOrFallback, type DesignTarget } from "../../shared/design/targets";
import { STUDIO_TEXTS } from "../texts";
import { reuseVerdict } from "./lifecycle";
import type { ReuseCandidate } from "./reuseCandidate";
import type { WorkspaceVariant } from "./targetChoice";
import type { WorkspaceDialog } from "./WorkspaceDialogs";
import type { DeletedDesign } from "./WorkspaceLifecycle";
import { emptyHeading } from "./workspaceTexts";

export interface EmptyDesignStateProps {
  variant: WorkspaceVariant;
  header: boolean;
  fixed: boolean;
  target: DesignTarget;
  targetId: string;
  offered: string[];
  reuse: ReuseCandidate;
  createDesign: (reason: "first" | "blank" | "copy", copyFrom?: DesignDocument) => Promise<void>;
  switchTarget: (id: string) => Promise<void>;
  onOpenImage: (() => void) | undefined;
  deleted: DeletedDesign[] | undefined;
  setDialog: (dialog: WorkspaceDialog) => void;
  message: string | null | undefined;
}

export function EmptyDesignState({ variant, header, fixed, target, targetId, offered, reuse, createDesign, switchTarget, onOpenImage, deleted, setDialog, message }: EmptyDesignStateProps) {
  const { candidate, copySources, chosenSource } = reuse;
  const heading = emptyHeading(variant, target.label);
  const from = candidate ? targetOrFallback(candidate.target) : null;
  const verdict = from ? reuseVerdict(from, target) : null;
  return (
    <div role="status" style={{ padding: 32, display: "flex", flexDirection: "column", gap: 12, alignItems: "flex-start" }}>
      <h2>{heading}</h2>
      {verdict && !verdict.usable && <p title={verdict.tip}>{verdict.tip}</p>}
      <div style={{ display: "flex", gap: 8 }}>
        {header && copySources.length > 1 && chosenSource && (
          <Select aria-label="Copy from" value={chosenSource.targetId} onChange={(e) => reuse.setPickedSource(e.target.value)}>
            {copySources.map((s) => (
              <option key={s.targetId} value={s.targetId}>
                {s.label}
              </option>
            ))}
          </Select>
        )}
        {candidate && from && verdict?.usable && (
          <Button onClick={() => void createDesign("copy", candidate)}>{header ? "Copy this design" : `Use ${from.label} design`}</Button>
        )}
        <Button variant={candidate && verdict?.usable ? "secondary" : "primary"} onClick={() => void createDesign("blank")}>
          {fixed ? "Start new" : "Use template"}
        </Button>
      </div>
      {onOpenImage ? (
        <Button variant="secondary" onClick={onOpenImage}>
          {STUDIO_TEXTS.openImageDesign}
        </Button>
      ) : (
        offered.length > 1 && (
          <Select aria-label="Or open" value={targetId} onChange={(e) => void switchTarget(e.target.value)}>
            {offered.map((id) => (
              <option key={id} value={id}>
                {targetOrFallback(id).label}
              </option>
            ))}
          </Select>
        )
      )}
      {deleted && deleted.length > 0 && (
        <Button variant="secondary" onClick={() => setDialog("deleted")}>
          Recently deleted
        </Button>
      )}
      {message && <p style={{ color: "#dc2626" }}>{message}</p>}
    </div>
  );
}
