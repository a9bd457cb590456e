// Exposes the creative drawing modules to the browser tests, which call them
// through page.evaluate.
import { ArtboardFrameRenderer, buildLayerObject, renderStill } from "../../src/creative/artboardRenderer";
import { encodeStill } from "../../src/creative/stillEncoder";
import { screenRaster, sharedScreenRaster } from "../../src/creative/screenRasters";
import { blurFilterWorks, blurredCopy } from "../../src/creative/blur";
import { holdLayers } from "../../src/creative/heldLayers";
import { snapshotObject } from "../../src/creative/snapshot";
import { planInstallerInstall } from "../../src/creative/installerFiles";
import { renderPreviewShots } from "../../src/creative/storePreview";
import { layerPlacement } from "../../src/creative/motion";
import { FilmFrameRenderer } from "../../src/creative/filmFrames";
import { buildDesignScene } from "../../src/creative/designSceneBuilder";
import { readMediaProperties } from "../../src/shared/media/mediaImport";
import { buildSceneLayers, buildStandardScene, composeScene, loadPicture, PREVIEW_FOLLOW } from "../../src/creative/sceneLayers";
import { Recording } from "../../src/creative/recordings";
import { SHADER_RECIPES } from "../../src/creative/shaderRecipes";
import { ShaderHost } from "../../src/creative/shaderHost";
import { creativeVideoDocument } from "../../src/creative/videoDocument";
import { canvasJpeg, exportVideo } from "../../src/creative/videoExport";
import { designRenders, pictureGeometry } from "../../src/mcp/service/designRenders";

const creative = { encodeStill, screenRaster, sharedScreenRaster, buildDesignScene, canvasJpeg, planInstallerInstall, renderPreviewShots, buildLayerObject, holdLayers, blurFilterWorks, blurredCopy, snapshotObject, renderStill, ArtboardFrameRenderer, layerPlacement, ShaderHost, SHADER_RECIPES, buildSceneLayers, buildStandardScene, composeScene, loadPicture, PREVIEW_FOLLOW, Recording, readMediaProperties, FilmFrameRenderer, exportVideo, creativeVideoDocument, designRenders, pictureGeometry };

declare global {
  interface Window {
    creative: typeof creative;
  }
}

window.creative = creative;
