// What other sections use of the design and video editors: documents and their starters, fonts,
// frames, motion, exports and the video records. The drawing with fabric is in publicRendering.

export { assembleDesign, type ArtboardRow, type DesignBase, type DesignRow } from "./assemble";
export { designSceneLoader } from "./designScenes";
export {
  artboardInLanguage,
  artboardsHaveVariants,
  duplicateArtboard,
  elementAssetIds,
  isLibraryAssetId,
  newBlankArtboard,
  randomId,
  referencedAssets,
} from "./document";
export { FilmFrameRenderer, previewFrame, type SceneBuilder } from "./filmFrames";
export { DESIGN_FONT_FAMILIES, fontStack } from "./fonts";
export { findFrame } from "./frames";
export {
  bytesToBase64,
  canvas2d,
  crc32,
  JPEG_EXPORT_QUALITY,
  saveStoreGraphic,
  setPngResolution,
  shrunkSize,
  type StoreGraphicClient,
} from "./imageExport";
export { boxCentre, layerPlacement, textUnits, unitPose } from "./motion";
export { MOTION_REFERENCE } from "./motionReference";
export { pictureTooLarge, readPictureSize } from "./pictureLimits";
export { resolveAssetUrls } from "./pictures";
export { convertDocument, retargetContext, syncDesigns, type RetargetOptions } from "./retarget";
export { shaderHost } from "./shaderHost";
export type { UniformValue } from "./shaderSource";
export { importedStoreDesign, newDesignForTarget, phoneScreenshotOf, screenshotsThatFit } from "./specialStarters";
export { createFromTemplate, TEMPLATES } from "./templates";
export { plainText } from "./textRuns";
export { DESIGNER_MESSAGES } from "./texts";
export {
  APP_STORE_VIDEO_SIZES,
  checkCreativeVideo,
  normalizeCreativeVideo,
  sceneMediaIds,
  sceneStyle,
  videoLength,
  videoMusic,
  videoScene,
  type CreativeVideoDocument,
  type VideoPurpose,
} from "./videoDocument";
export { backendUploads, exportVideo, uploadFinishedVideo, type UrlMap, type VideoResult } from "./videoExport";
export { minimumExportLength, videoFileName } from "./videoSequence";
