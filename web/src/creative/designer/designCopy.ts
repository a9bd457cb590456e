// Copying between the designs of two targets: the changes "Copy from" offers, grouped for the
// dialog, and the restyled documents the "Style" dialog previews.
import { randomId } from "../document";
import { syncDesigns, type ChangeKind, type SyncChange } from "../retarget";
import type { DesignDocument } from "../../shared/design/schema";
import { isLandscape, type DesignTarget } from "../../shared/design/targets";
import { reapplyTemplate, type Template } from "../templates";

export const CHANGE_LABELS: Record<ChangeKind, string> = {
  text: "Wording",
  style: "Styling",
  added: "Missing here",
  removed: "Only here",
  "screen-added": "Screen only there",
  "screen-removed": "Screen only here",
};

const APPLICABLE: ReadonlySet<ChangeKind> = new Set(["text", "style", "added"]);

/** Every difference between the source design and the open one; nothing is applied. */
export function designChanges(source: DesignDocument, current: DesignDocument, from: DesignTarget, to: DesignTarget): SyncChange[] {
  return syncDesigns(source, current, from, { to, createId: randomId, accept: () => false }).changes;
}

/** The open design with exactly the changes of `keys` taken from the source. */
export function applyChanges(source: DesignDocument, current: DesignDocument, from: DesignTarget, to: DesignTarget, keys: ReadonlySet<string>): DesignDocument {
  return syncDesigns(source, current, from, { to, createId: randomId, accept: (c) => APPLICABLE.has(c.kind) && keys.has(c.key) }).document;
}

export interface ChangeGroups {
  /** Applicable changes by artboard name, in the order they were found. */
  applicable: { artboardName: string; changes: SyncChange[] }[];
  /** The rest as "<artboard> · <element> · <label>" lines. */
  notSynced: string[];
}

export function groupChanges(changes: readonly SyncChange[]): ChangeGroups {
  const applicable: ChangeGroups["applicable"] = [];
  const notSynced: string[] = [];
  for (const change of changes) {
    if (!APPLICABLE.has(change.kind)) {
      notSynced.push([change.artboardName, change.elementName, CHANGE_LABELS[change.kind]].filter((part) => part !== "").join(" · "));
      continue;
    }
    const group = applicable.find((g) => g.artboardName === change.artboardName);
    if (group) group.changes.push(change);
    else applicable.push({ artboardName: change.artboardName, changes: [change] });
  }
  return { applicable, notSynced };
}

/** The texts of "Replace everything" for copying `source` over `target`. */
export function replaceTexts(sourceLabel: string, target: DesignTarget, currentArtboards: number): { mode: string; info: string; warning: string | null } {
  const framed = Boolean(target.defaultFrameAssetId);
  const to = target.label;
  return {
    mode: framed ? `Rebuild ${to} from the ${sourceLabel} design, with ${to} frames.` : `Rebuild ${to} from the ${sourceLabel} design.`,
    info: framed
      ? `${sourceLabel} screens are copied to ${to} and placed in ${to} device frames. Wording, colours and images carry over.`
      : `The ${sourceLabel} design is copied to ${to} and fitted to its size. Wording, colours and images carry over.`,
    warning: currentArtboards === 0 ? null : framed ? `The ${currentArtboards} ${to} screens here are deleted.` : `The ${to} design here is replaced.`,
  };
}

/** The open design restyled with a template for its target. */
export function restyle(document: DesignDocument, template: Template, target: DesignTarget): DesignDocument {
  return reapplyTemplate(document, template, target.id);
}

/** Width of a style preview picture: narrow for portrait targets, wide for landscape ones. */
export const stylePreviewWidth = (target: DesignTarget) => (isLandscape(target) ? 420 : 240);
/** Gap between the two preview artboards, in design pixels. */
export const STYLE_PREVIEW_GAP = 119;
