// The panels docked beside the canvas: the assets panel (opened once on the 3D studio's renders by
// its "Use in Screenshots") and the layers panel of the active surface; one is open at a time.
import { useState } from "react";
import type { Artboard, DesignDocument } from "../../shared/design/schema";
import { designLimit, type DesignTarget } from "../../shared/design/targets";
import { logoVariant, storedLogo } from "./addLogo";
import { moveToIndex, toggleFlag } from "./arrange";
import type { AssetActions } from "./assetActions";
import { deleteElements } from "./clipboard";
import { AssetsPanel } from "./panels/AssetsPanel";
import { layersShowing, type EditorAsset } from "./panels/assetRules";
import { LayersPanel } from "./panels/LayersPanel";
import type { DesignerSession } from "./session";
import type { WorkspaceVariant } from "./targetChoice";
import { readOnce } from "./workspaceMemory";
import { findElement } from "./workspaceElements";
import type { WorkspaceSelection } from "./workspaceSelection";

export function useDockedPanels(projectId: string) {
  // The 3D studio's "Use in Screenshots" opens the assets panel on its renders once.
  const [assetsOpen, setAssetsOpen] = useState(() => readOnce(`talvoy:open-assets-tab:${projectId}`) === "render");
  const [assetsTab] = useState<"render" | undefined>(() => (assetsOpen ? "render" : undefined));
  const [layersOpen, setLayersOpen] = useState(false);
  const openAssets = () => {
    setAssetsOpen(true);
    setLayersOpen(false);
  };
  const toggleLayers = () => {
    setLayersOpen((o) => !o);
    setAssetsOpen(false);
  };
  return { assetsOpen, setAssetsOpen, assetsTab, layersOpen, openAssets, toggleLayers };
}

export type DockedPanelsState = ReturnType<typeof useDockedPanels>;

export interface DockedPanelsProps {
  panels: DockedPanelsState;
  session: DesignerSession;
  document: DesignDocument;
  projectId: string;
  variant: WorkspaceVariant;
  target: DesignTarget;
  currentArtboard: Artboard | undefined;
  editorAssets: EditorAsset[] | undefined;
  assetUrls: Record<string, string>;
  editing: WorkspaceSelection;
  commit: (after: DesignDocument) => void;
  assets: AssetActions;
}

export function DockedPanels({ panels, session, document, projectId, variant, target, currentArtboard, editorAssets, assetUrls, editing, commit, assets }: DockedPanelsProps) {
  const { selection, setSelection, activeSurface } = editing;
  return (
    <>
      {panels.assetsOpen && (
        <AssetsPanel
          projectId={projectId}
          {...(panels.assetsTab ? { initialTab: panels.assetsTab } : {})}
          context={{
            mockupSelected: Boolean(assets.selectedMockup()),
            imageSelected: findElement(document, selection[selection.length - 1])?.type === "image",
            targetHasFrame: Boolean(target.defaultFrameAssetId),
            artboardFits: document.artboards.length < designLimit(target),
          }}
          {...(logoVariant(variant) ? { addLogo: { disabled: !storedLogo(editorAssets ?? []) && !assets.projectIcon, run: assets.addLogo } } : {})}
          layersShowing={(id) => layersShowing(session.document(), id)}
          onAction={assets.runAssetAction}
          onDrop={assets.dropAsset}
          onDragOver={assets.dragOver}
          onDragEnd={() => assets.setDropTarget(null)}
          onUploadedScreenshots={assets.uploadedScreenshots}
          onClose={() => panels.setAssetsOpen(false)}
        />
      )}
      {panels.layersOpen && (
        <LayersPanel
          title={activeSurface === "shelf" ? "Off-canvas" : (currentArtboard?.name ?? "")}
          elements={activeSurface === "shelf" ? document.shelf.elements : (currentArtboard?.elements ?? [])}
          selection={selection}
          assetUrl={(id) => assetUrls[id]}
          onSelect={(ids) => {
            setSelection(ids);
            editing.setTextSelection(null);
          }}
          onToggle={(id, flag) => commit(toggleFlag(document, [id], flag))}
          onDelete={(id) => {
            commit(deleteElements(document, [id]));
            setSelection((s) => s.filter((x) => x !== id));
          }}
          onMove={(id, index) => commit(moveToIndex(document, id, index))}
        />
      )}
    </>
  );
}
