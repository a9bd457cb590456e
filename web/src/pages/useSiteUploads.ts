import { useMemo } from "react";
import { useBackend } from "../backend/hooks";
import { mediaUploader, readMediaProperties } from "../shared/media/mediaImport";
import { readPictureSize } from "../creative/public";
import { useStorageFunctions } from "../project/public";
import { uploadToStorage } from "../uploads/r2Uploads";
import type { SiteUploadDeps } from "./siteUploads";

/** The website's uploads bound to the page's backend: object storage for pictures, parts for videos. */
export function useSiteUploads(projectId: string): SiteUploadDeps {
  const backend = useBackend();
  const storage = useStorageFunctions();
  return useMemo(
    () => ({
      imageSize: readPictureSize,
      videoProperties: readMediaProperties,
      async uploadImage(file, size) {
        const stored = await uploadToStorage(storage, {
          projectId,
          fileName: file.name,
          mimeType: file.type,
          body: file,
        });
        return String(
          await backend.mutation("assets:register", {
            projectId,
            objectKey: stored.objectKey,
            fileName: stored.fileName,
            mimeType: stored.mimeType,
            size: stored.size,
            checksum: stored.checksum,
            kind: "image",
            width: size.width,
            height: size.height,
          }),
        );
      },
      async uploadVideo(file, properties) {
        const uploader = mediaUploader(projectId, {
          startMediaUpload: (a) => backend.action("r2:startMediaUpload", a),
          mediaUploadParts: (a) => backend.action("r2:mediaUploadParts", a),
          finishMediaUpload: (a) => backend.action("r2:finishMediaUpload", a),
          register: (a) => backend.mutation("assets:register", a),
        });
        return uploader.upload(file, file.name, {
          kind: "video",
          width: properties.width,
          height: properties.height,
          ...(properties.duration ? { duration: properties.duration } : {}),
        });
      },
    }),
    [backend, projectId, storage],
  );
}
