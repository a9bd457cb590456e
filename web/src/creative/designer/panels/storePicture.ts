// Storing a picture file for the project's library: measured, uploaded with a thumbnail, and
// answered as the fields an asset row takes.
import type { BackendClient } from "../../../backend/client";
import { measureWithImageElement } from "../../../shared/media/uploadRules";
import { storedFileFields, uploadToStorage } from "../../../uploads/r2Uploads";
import { measureForUpload } from "./assetRules";

export async function storePicture(backend: BackendClient, projectId: string, file: File) {
  const size = await measureForUpload(file, measureWithImageElement);
  const storage = { createUpload: (args: object) => backend.action("r2:createUpload", { ...args }), completeUpload: (args: object) => backend.action("r2:completeUpload", { ...args }) };
  const stored = await uploadToStorage(storage as never, { projectId, fileName: file.name, mimeType: file.type, body: file, thumbnail: true });
  return { ...storedFileFields(stored), width: size.width, height: size.height };
}
