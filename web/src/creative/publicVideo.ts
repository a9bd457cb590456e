// What other sections use of the video editor: the video document, its sequence and export, and
// the film frames with their shaders.

export { FilmFrameRenderer, previewFrame, type SceneBuilder } from "./filmFrames";
export { shaderHost } from "./shaderHost";
export type { UniformValue } from "./shaderSource";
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
