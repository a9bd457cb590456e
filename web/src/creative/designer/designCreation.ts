// Making a design for the current target: the first one from the target's starter as soon as the
// stored rows say there is none, a blank one from the template, or a copy of another design.
import { useCallback, useEffect, useRef } from "react";
import type { BackendClient } from "../../backend/client";
import { failureMessage } from "../../errors/failure";
import type { UiProject } from "../../store/uiStore";
import type { DesignDocument } from "../../shared/design/schema";
import type { DesignTarget } from "../../shared/design/targets";
import { newDesignForTarget, phoneScreenshotOf, screenshotsThatFit } from "../specialStarters";
import { createDesignRows, hydrateCreated } from "./createdDesigns";
import { copyDesign } from "./lifecycle";
import type { EditorAsset } from "./panels/assetRules";
import type { DesignerSession } from "./session";
import { defaultTarget, type WorkspaceVariant } from "./targetChoice";

export interface DesignCreationOptions {
  backend: BackendClient;
  session: DesignerSession;
  /** Whether the current target has a stored design, as the session's view says. */
  base: DesignerSession["view"]["base"];
  project: UiProject;
  projectId: string;
  variant: WorkspaceVariant;
  motionMode: boolean;
  offered: string[];
  targetId: string;
  target: DesignTarget;
  splashStart: { background?: string; textColor?: string; logoAssetId?: string } | undefined;
  editorAssets: EditorAsset[] | undefined;
  /** The design is made: its first artboard becomes the active surface. */
  setActiveSurface: (id: string | null) => void;
}

export function useDesignCreation({ backend, session, base, project, projectId, variant, motionMode, offered, targetId, target, splashStart, editorAssets, setActiveSurface }: DesignCreationOptions) {
  // Feature graphics and installer backgrounds start with the project's logo.
  const needsAssets = variant === "feature-graphic" || variant === "installer";
  const logoAssetId = editorAssets?.find((a) => a.logo)?.assetId;
  const creating = useRef(false);
  /** Makes and stores a new design for the current target: the starter, a template, or a copy. */
  const createDesign = useCallback(
    async (reason: "first" | "blank" | "copy", copyFrom?: DesignDocument) => {
      if (creating.current) return;
      creating.current = true;
      try {
        const shots = (session.screenshots ?? []).map((a) => ({ ...a, id: a.assetId }));
        const starter = newDesignForTarget({
          projectId,
          locale: project.primaryLocale ?? "en-US",
          projectName: project.name,
          target: targetId,
          screenshotAssetIds: screenshotsThatFit(shots, target),
          ...(splashStart ? { splashStart: { background: splashStart.background ?? "#ffffff", textColor: splashStart.textColor ?? "#0f172a", ...(splashStart.logoAssetId ? { logoAssetId: splashStart.logoAssetId } : {}) } } : {}),
          ...(phoneScreenshotOf(shots) ? { phoneScreenshotAssetId: phoneScreenshotOf(shots)! } : {}),
          ...(logoAssetId ? { logoAssetId } : {}),
        });
        const doc = reason === "copy" && copyFrom ? copyDesign(copyFrom, target) : starter.document;
        const name = reason === "first" ? starter.name : `${project.name} · ${target.label}`;
        const created = await createDesignRows(backend, { projectId, name, document: doc, ...(reason !== "first" ? { replaceSameLocale: true } : {}) });
        hydrateCreated(projectId, doc, created);
        setActiveSurface(doc.artboards[0]?.id ?? null);
        session.set({ status: "saved", message: null });
      } catch (error) {
        session.set({ status: "error", message: failureMessage(error) });
      } finally {
        creating.current = false;
      }
    },
    [backend, project.name, project.primaryLocale, projectId, session, target, targetId, splashStart, logoAssetId, setActiveSurface],
  );
  const attempted = useRef(false);
  useEffect(() => {
    const header = variant === "header" || variant === "search";
    if (project.documentHydrated || base !== "absent" || header || attempted.current || session.screenshots === undefined) return;
    if (needsAssets && editorAssets === undefined) return;
    if (targetId !== defaultTarget(variant, offered, motionMode)) return;
    attempted.current = true;
    void createDesign("first");
  });
  return { createDesign, attempted };
}
