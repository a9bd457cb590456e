// The creatives view's materials: importing a file into the project's media, uploading a fitting
// material to Apple's asset library, and opening the designer on the placement's section.
import type { BackendClient } from "../backend/client";
import { writeScreenshotsMode } from "../shared/design/rememberedModes";
import { mediaUploader, readMediaProperties } from "../shared/media/mediaImport";
import { dataList, posterTimeCode, specAcceptsFile, specsForPlacement, upload, type AssetSpecifications } from "../shared/sync/syncSource";
import { confirmAction } from "../shared/ui/versionText";
import { designerSection } from "./creativeLabels";
import type { Material } from "./useProjectMedia";
import type { ActionContext } from "./actionContext";

export interface MaterialContext extends ActionContext {
  backend: BackendClient;
  projectId: string;
  app: string;
  specs: AssetSpecifications | null;
  language: string;
  placementType: string;
  device: string;
  posterTime: string;
  setImportProgress: (progress: number) => void;
  setChosenAsset: (id: string) => void;
  setProjectTab: (id: string, tab: string) => void;
}

export function materialActions({
  backend,
  projectId,
  credential,
  app,
  run,
  setNotice,
  refresh,
  pageRef,
  specs,
  language,
  placementType,
  device,
  posterTime,
  setImportProgress,
  setChosenAsset,
  setProjectTab,
}: MaterialContext) {
  const importFile = (file: File) =>
    run(async () => {
      const details = await readMediaProperties(file);
      const uploader = mediaUploader(projectId, {
        startMediaUpload: (a) => backend.action("r2:startMediaUpload", a),
        mediaUploadParts: (a) => backend.action("r2:mediaUploadParts", a),
        finishMediaUpload: (a) => backend.action("r2:finishMediaUpload", a),
        register: (a) => backend.mutation("assets:register", a),
      });
      const video = file.type.startsWith("video/");
      await uploader.upload(
        file,
        file.name,
        { kind: video ? "video" : "image", width: details.width, height: details.height, ...(details.duration ? { duration: details.duration } : {}), locale: language, displayType: placementType },
        setImportProgress,
      );
    });

  const uploadMaterial = (material: Material) =>
    run(async () => {
      if (!material.url || !material.checksum || !specs) throw new Error("Re-export this material before uploading.");
      const video = material.kind === "video";
      const file = { width: material.width ?? 0, height: material.height ?? 0, size: material.size ?? 0, mimeType: material.mimeType ?? "", ...(material.duration !== undefined ? { duration: material.duration } : {}) };
      if (!specsForPlacement(specs, placementType, device, video).some((s) => specAcceptsFile(s, file))) throw new Error("This file does not match Apple's dimensions or format for the selected placement.");
      const message = `Upload these materials to Apple? This does not publish them or submit them for review.\n${material.fileName} · ${material.locale || language} · ${placementType}`;
      if (!(await confirmAction({ title: "Upload to Apple", message, confirmLabel: "Upload to Apple" }))) return;
      const category = placementType === "APP_SCREENSHOT" || placementType === "APP_PREVIEW" ? "APP_SCREENSHOTS_AND_PREVIEWS" : "CREATIVE_ASSETS";
      let timeCode: string | undefined;
      if (video) {
        const poster = material.posterTime ?? Number(posterTime);
        if (!Number.isFinite(poster) || poster < 0 || material.duration === undefined || !(poster < material.duration)) {
          throw new Error("Choose a poster frame inside the video. Re-import older videos to read their duration.");
        }
        timeCode = posterTimeCode(poster);
      }
      const answer = await upload({ credentialId: credential, appId: app, url: material.url, fileName: material.fileName || "creative.png", checksum: material.checksum, category, video, ...(timeCode ? { previewFrameTimeCode: timeCode } : {}) });
      await refresh(credential, pageRef.current);
      const made = dataList(answer)[0];
      if (made?.id) setChosenAsset(made.id);
      setNotice("Uploaded to Apple. Review and publication are separate steps.");
    });

  const editDesign = () => {
    writeScreenshotsMode(projectId, designerSection(placementType));
    setProjectTab(projectId, "screenshots");
  };

  return { importFile, uploadMaterial, editDesign };
}
