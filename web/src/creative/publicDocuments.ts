// What other sections use of the design documents: editing, assembling and retargeting them, their
// motion, and the starters and templates of new designs.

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
export { boxCentre, layerPlacement, textUnits, unitPose } from "./motion";
export { MOTION_REFERENCE } from "./motionReference";
export { resolveAssetUrls } from "./pictures";
export { convertDocument, retargetContext, syncDesigns, type RetargetOptions } from "./retarget";
export { importedStoreDesign, newDesignForTarget, phoneScreenshotOf, screenshotsThatFit } from "./specialStarters";
export { createFromTemplate, TEMPLATES } from "./templates";
