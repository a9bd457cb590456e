// The rail beside the canvas: the element tools and the panel toggles, then the buttons that add,
// duplicate, delete and move the current screen.
import { Button } from "../../kit";
import type { Artboard, DesignDocument } from "../../shared/design/schema";
import { designLimit, type DesignTarget } from "../../shared/design/targets";
import type { DockedPanelsState } from "./DockedPanels";
import type { ElementAdding } from "./elementAdding";
import { newDeviceFrame, newShape, type ShapeKind } from "./elementTools";
import { ToolRail } from "./ToolRail";
import type { WorkspaceArtboards } from "./workspaceArtboards";

export interface WorkspaceRailProps {
  document: DesignDocument;
  target: DesignTarget;
  currentArtboard: Artboard | undefined;
  busy: boolean;
  panels: DockedPanelsState;
  adding: ElementAdding;
  artboards: WorkspaceArtboards;
}

export function WorkspaceRail({ document, target, currentArtboard, busy, panels, adding, artboards }: WorkspaceRailProps) {
  const { artboardCommands, deleteCurrent } = artboards;
  const { addElement } = adding;
  return (
    <div role="toolbar" aria-label="Tools" aria-orientation="vertical" className="dz-rail">
      <ToolRail
        hasDevice={Boolean(target.defaultFrameAssetId)}
        layersOpen={panels.layersOpen}
        assetsOpen={panels.assetsOpen}
        onAssets={panels.openAssets}
        onText={adding.addText}
        onShape={(kind: ShapeKind) => addElement((at) => newShape(kind, at))}
        onDevice={() => addElement((at) => newDeviceFrame(target, at))}
        onMotion={adding.addMotion}
        onVideo={() => adding.setAddingVideo(true)}
        onLayers={panels.toggleLayers}
      />
      <Button variant="secondary" size="sm" disabled={busy || document.artboards.length >= designLimit(target)} onClick={() => void artboardCommands.addBlank()}>
        Add screenshot
      </Button>
      <Button variant="secondary" size="sm" aria-label="Duplicate this screen" disabled={busy || document.artboards.length >= designLimit(target)} onClick={() => currentArtboard && void artboardCommands.duplicate([currentArtboard.id])}>
        Duplicate
      </Button>
      <Button variant="secondary" size="sm" disabled={busy || document.artboards.length <= 1} onClick={() => void deleteCurrent()}>
        Delete this screen
      </Button>
      <Button variant="secondary" size="sm" disabled={busy || !currentArtboard || document.artboards[0]?.id === currentArtboard.id} onClick={() => currentArtboard && void artboardCommands.move(currentArtboard.id, "left")}>
        Move left
      </Button>
      <Button variant="secondary" size="sm" disabled={busy || !currentArtboard || document.artboards.at(-1)?.id === currentArtboard.id} onClick={() => currentArtboard && void artboardCommands.move(currentArtboard.id, "right")}>
        Move right
      </Button>
    </div>
  );
}
