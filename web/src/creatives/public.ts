// App Store creatives and the store previews: the creative sync module, the asset-library panel of
// the Stores section and the Google Play preview.
export { AscAssetLibraryPanel, type AscAssetLibraryPanelProps } from "./AscAssetLibraryPanel";
export type { CreativesTab } from "./assetLibraryModel";
export { GooglePlayPreviewDialog, type GooglePlayPreviewDialogProps, type PreviewRenderer, type PlayImage } from "./GooglePlayPreviewDialog";
export * as syncSource from "../shared/sync/syncSource";
export { compatibleDesignTargets, parseBaseDesign, useArtDesigns, useBaseDesign, useDesignedTargets } from "./designQueries";
