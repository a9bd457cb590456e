// What the assets panel does to the design: its actions on an asset (adding it as an image or a
// mockup, replacing the selected image, giving it to the selected mockup, opening its 3D source or
// the AI edit), "Add logo", and tiles dragged onto the canvas, with the artboard they would land on.
import { useState, type Dispatch, type RefObject, type SetStateAction } from "react";
import type { BackendClient } from "../../backend/client";
import { uiStore, type UiProject } from "../../store/uiStore";
import type { Artboard, DesignDocument, Element } from "../../shared/design/schema";
import type { DesignTarget } from "../../shared/design/targets";
import { useProjectIconUrl } from "../../shared/ui/ProjectIcon";
import { APP_ICON_NAME, logoAsset, placeLogo } from "./addLogo";
import type { ArtboardCommands } from "./artboardCommands";
import { dropPoint, mockupAt } from "./assetDrops";
import { centredOn, insertElement, newDeviceFrame, newImageFromAsset, type Placement } from "./elementTools";
import { updateElements } from "./inspector/model";
import type { Slot } from "./layout";
import { assignScreenshot, type AssetAction, type EditorAsset } from "./panels/assetRules";
import { storePicture } from "./panels/storePicture";
import type { DesignerSession } from "./session";
import type { WorkspaceVariant } from "./targetChoice";
import type { ViewportStore } from "./viewportStore";
import { findElement } from "./workspaceElements";

export interface AssetActionsOptions {
  backend: BackendClient;
  session: DesignerSession;
  project: UiProject;
  projectId: string;
  variant: WorkspaceVariant;
  target: DesignTarget;
  editorAssets: EditorAsset[] | undefined;
  currentArtboard: Artboard | undefined;
  selection: string[];
  commit: (after: DesignDocument) => void;
  addElement: (make: (at: Placement) => Element | null) => Element | null;
  artboardCommands: ArtboardCommands;
  setAiEdit: (source: string) => void;
  areaRef: RefObject<HTMLDivElement | null>;
  viewportStore: ViewportStore;
  scale: number;
  slots: Slot[];
  setActiveSurface: Dispatch<SetStateAction<string | null>>;
  setSelection: Dispatch<SetStateAction<string[]>>;
}

export function useAssetActions({
  backend,
  session,
  project,
  projectId,
  variant,
  target,
  editorAssets,
  currentArtboard,
  selection,
  commit,
  addElement,
  artboardCommands,
  setAiEdit,
  areaRef,
  viewportStore,
  scale,
  slots,
  setActiveSurface,
  setSelection,
}: AssetActionsOptions) {
  const [dropTarget, setDropTarget] = useState<string | null>(null);
  const selectedMockup = () => {
    const element = findElement(session.document(), selection[selection.length - 1]);
    return element?.type === "deviceFrame" || element?.type === "scene3d" ? element : undefined;
  };
  const giveScreenshot = (elementId: string, assetId: string) => {
    const latest = session.document();
    if (latest) commit(assignScreenshot(latest, elementId, assetId));
  };
  const runAssetAction = (asset: EditorAsset, action: AssetAction) => {
    const mockup = selectedMockup();
    switch (action) {
      case "Add as image":
        addElement((at) => newImageFromAsset(asset, at));
        break;
      case "Replace selected": {
        const image = findElement(session.document(), selection[selection.length - 1]);
        const latest = session.document();
        if (image?.type === "image" && latest) commit(updateElements(latest, [image.id], (e) => ({ ...e, assetId: asset.assetId, ...(asset.fileName ? { name: asset.fileName } : {}) }) as Element));
        break;
      }
      case "Edit 3D source":
        try {
          sessionStorage.setItem(`talvoy:open-3d-scene:${projectId}`, asset.sourceThreeSceneId ?? "");
        } catch {
          // Without session storage the studio opens on its list.
        }
        uiStore.getState().setProjectTab(projectId, "3d-studio");
        break;
      case "Use in selected mockup":
        if (mockup) giveScreenshot(mockup.id, asset.assetId);
        break;
      case "Add in a new mockup":
        addElement((at) => newDeviceFrame(target, at, asset.assetId));
        break;
      case "Add as new screenshot":
        void artboardCommands.addBlank((board) => [newImageFromAsset(asset, { surfaceId: board.id, artboard: board })]);
        break;
      case "Use on this screenshot":
        addElement((at) => (at.surfaceId === "shelf" ? null : newImageFromAsset(asset, at)));
        break;
      case "Add to canvas":
        addElement((at) => newImageFromAsset(asset, at));
        break;
      case "Edit with AI":
        setAiEdit(`asset:${asset.assetId}`);
        break;
      default:
        // The assets panel replaces files itself.
        break;
    }
  };
  const projectIcon = useProjectIconUrl(project);
  const addLogo = async () => {
    const board = currentArtboard;
    if (!board) return;
    const assetId = await logoAsset(editorAssets ?? [], projectIcon, async (icon) => {
      const file = new File([icon], APP_ICON_NAME, { type: icon.type || "image/png" });
      return backend.mutation<string>("assets:register", { projectId, kind: "image", ...(await storePicture(backend, projectId, file)) });
    });
    const placed = { logoId: "", select: false };
    session.commitFromLatest((latest) => ({
      ...latest,
      artboards: latest.artboards.map((a) => (a.id === board.id ? Object.assign(placed, placeLogo(a, variant, assetId)).artboard : a)),
    }));
    if (placed.select) setSelection([placed.logoId]);
  };
  const dropAsset = (asset: EditorAsset, clientX: number, clientY: number) => {
    setDropTarget(null);
    const doc = session.document();
    const area = areaRef.current;
    const drop = area && doc ? dropPoint(area, clientX, clientY, viewportStore.value, scale, slots) : null;
    if (!drop || !doc) return;
    const board = doc.artboards.find((a) => a.id === drop.surfaceId);
    const mockup = board && asset.kind !== "render" ? mockupAt(board, drop.local) : undefined;
    if (mockup) {
      giveScreenshot(mockup.id, asset.assetId);
      setActiveSurface(drop.surfaceId);
      setSelection([mockup.id]);
      return;
    }
    const sizing = board ?? currentArtboard;
    if (!sizing) return;
    const image = centredOn(newImageFromAsset(asset, { surfaceId: drop.surfaceId, artboard: sizing }), drop.local);
    commit(insertElement(doc, drop.surfaceId, image));
    setActiveSurface(drop.surfaceId);
    setSelection([image.id]);
  };
  const dragOver = (x: number, y: number) => {
    const area = areaRef.current;
    const drop = area ? dropPoint(area, x, y, viewportStore.value, scale, slots) : null;
    setDropTarget(drop && drop.surfaceId !== "shelf" ? drop.surfaceId : null);
  };
  const uploadedScreenshots = (ids: string[]) => {
    const mockup = selectedMockup();
    if (mockup && ids[0]) giveScreenshot(mockup.id, ids[0]);
  };
  return { projectIcon, selectedMockup, runAssetAction, addLogo, dropAsset, dragOver, uploadedScreenshots, dropTarget, setDropTarget };
}

export type AssetActions = ReturnType<typeof useAssetActions>;
