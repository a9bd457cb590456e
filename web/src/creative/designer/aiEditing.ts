// The AI image edit open in the workspace: a listed asset, the selected image or mockup, or the
// banner design of a feature graphic; asked for here or by another view; and the edited picture
// used where it came from.
import { useEffect, useState } from "react";
import { uiStore, useUiStore } from "../../store/uiStore";
import type { Artboard, DesignDocument } from "../../shared/design/schema";
import type { UrlLookup } from "../artboardRenderer";
import { aiDesignLayer, bannerSource, editSource } from "./aiEditSources";
import { addToArtboard } from "./operations";
import type { EditorAsset } from "./panels/assetRules";
import type { DesignerSession } from "./session";
import type { WorkspaceVariant } from "./targetChoice";

export interface AiEditingOptions {
  session: DesignerSession;
  document: DesignDocument | null;
  projectId: string;
  variant: WorkspaceVariant;
  ready: boolean;
  editorAssets: EditorAsset[] | undefined;
  currentArtboard: Artboard | undefined;
  locale: string;
  assetUrls: UrlLookup;
}

export function useAiEditing({ session, document, projectId, variant, ready, editorAssets, currentArtboard, locale, assetUrls }: AiEditingOptions) {
  const [aiEdit, setAiEdit] = useState<string | null>(null);
  const aiRequest = useUiStore((s) => s.aiImageEditRequest);
  useEffect(() => {
    if (!aiRequest || aiRequest.projectId !== projectId || !editorAssets || !ready) return;
    const wanted = String(aiRequest.target);
    if (wanted === "banner" && variant !== "feature-graphic") return;
    uiStore.getState().clearAiImageEditRequest();
    if (wanted === "banner" || editSource(wanted, editorAssets)) setAiEdit(wanted);
  }, [aiRequest, projectId, editorAssets, ready, variant]);
  const aiSource = aiEdit && document && currentArtboard ? (aiEdit === "banner" ? bannerSource(currentArtboard, locale, document.locale, assetUrls) : editSource(aiEdit, editorAssets ?? [])) : null;
  const useEdited = (assetId: string) => {
    if (!aiEdit) return;
    if (aiEdit === "banner") {
      const board = currentArtboard;
      if (board) session.commitFromLatest((latest) => addToArtboard(latest, board.id, aiDesignLayer(board, assetId)));
      return;
    }
    const elementId = aiEdit.split(":")[2];
    if (!elementId) return;
    session.commitFromLatest((latest) => ({
      ...latest,
      artboards: latest.artboards.map((a) => ({
        ...a,
        elements: a.elements.map((e) => (e.id !== elementId ? e : e.type === "image" ? { ...e, assetId } : e.type === "deviceFrame" ? { ...e, screenshotAssetId: assetId } : e)),
      })),
    }));
  };
  return { aiEdit, setAiEdit, aiSource, useEdited };
}

export type AiEditing = ReturnType<typeof useAiEditing>;
