// The target the workspace edits: asked for by another view, remembered for the project, or the
// variant's own; whether its design is ready; and the screenshots variant remembering the device.
import { useEffect, useState } from "react";
import { uiStore, type UiProject } from "../../store/uiStore";
import type { DesignDocument } from "../../shared/design/schema";
import { targetOrFallback } from "../../shared/design/targets";
import type { DesignerSession } from "./session";
import { currentTarget, fixedTargets, offeredTargets, type WorkspaceVariant } from "./targetChoice";
import { readRemembered, rememberedKey } from "./workspaceMemory";

export interface WorkspaceTargetOptions {
  session: DesignerSession;
  project: UiProject;
  projectId: string;
  variant: WorkspaceVariant;
  motionMode: boolean;
  storeFilter: "apple" | "play" | undefined;
}

export function useWorkspaceTarget({ session, project, projectId, variant, motionMode, storeFilter }: WorkspaceTargetOptions) {
  const document = project.document as DesignDocument | null;
  const offered = offeredTargets(variant, project.targets, motionMode, storeFilter);
  const [chosen, setChosen] = useState<string | null>(() => {
    if (fixedTargets(variant, motionMode)) return null;
    const request = uiStore.getState().screenshotTargetRequest;
    if (request?.projectId === projectId) {
      uiStore.getState().clearScreenshotTargetRequest();
      return request.targetId;
    }
    const remembered = readRemembered(projectId);
    return !document && remembered && offered.includes(remembered) ? remembered : null;
  });
  const targetId = currentTarget({ variant, motionMode, storeFilter, projectTargets: project.targets, chosen, documentTarget: document?.target });
  const target = targetOrFallback(targetId);
  session.target = targetId;
  const ready = Boolean(document && project.documentHydrated && document.target === targetId);
  useEffect(() => {
    if (variant !== "screenshots") return;
    try {
      localStorage.setItem(rememberedKey(projectId), targetId);
    } catch {
      // Remembering the device is a convenience only.
    }
  }, [variant, projectId, targetId]);
  return { document, offered, setChosen, targetId, target, ready };
}
