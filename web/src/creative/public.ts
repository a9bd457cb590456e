// What other sections use of the design editor's small helpers: device frames, picture limits,
// texts and the image export. Documents, video, drawing and the design fonts have public modules
// of their own, so that a section loads only what it uses.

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
export { pictureTooLarge, readPictureSize } from "./pictureLimits";
export { plainText } from "./textRuns";
export { DESIGNER_MESSAGES } from "./texts";
