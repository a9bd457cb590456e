import { useMemo } from "react";
import { useMutation } from "../backend/hooks";
import { hasNativeBridge } from "../native/bridge";
import { uiStore } from "../store/uiStore";
import { uploadToStorage, type StorageFunctions } from "../uploads/r2Uploads";
import { downscaleImage, renderIcon } from "./iconCanvas";
import { fileStem } from "./iconFiles";
import { useStorageFunctions } from "./projectHooks";

export interface SaveLogoDeps {
  storage: StorageFunctions;
  register: (args: Record<string, unknown>) => Promise<unknown>;
  native?: boolean;
  render?: typeof renderIcon;
  downscale?: typeof downscaleImage;
}

export interface LogoSaver {
  /** Makes the picture the project's app icon (the full square the stores show). */
  saveAppIcon(project: { id: string; name: string }, url: string): Promise<void>;
  /** Makes the picture the project's logo (the mark alone). */
  saveLogo(projectId: string, url: string): Promise<void>;
}

export function createLogoSaver(deps: SaveLogoDeps): LogoSaver {
  const native = () => deps.native ?? hasNativeBridge();
  return {
    async saveAppIcon(project, url) {
      const png = await (deps.render ?? renderIcon)(url, 1024, "store");
      if (native()) {
        const stored = await uploadToStorage(deps.storage, {
          projectId: project.id,
          fileName: `${fileStem(project.name)}-icon.png`,
          mimeType: "image/png",
          body: png,
        });
        await deps.register({
          projectId: project.id,
          objectKey: stored.objectKey,
          kind: "icon",
          mimeType: stored.mimeType,
          size: stored.size,
          fileName: stored.fileName,
          width: 1024,
          height: 1024,
          useAsThumbnail: true,
        });
      }
      uiStore.getState().updateProject(project.id, { logoUrl: url, updatedAt: Date.now() });
    },
    async saveLogo(projectId, url) {
      const png = await (deps.downscale ?? downscaleImage)(url);
      if (native()) {
        const stored = await uploadToStorage(deps.storage, { projectId, fileName: "logo.png", mimeType: "image/png", body: png });
        await deps.register({
          projectId,
          objectKey: stored.objectKey,
          kind: "logo-mark",
          mimeType: stored.mimeType,
          fileName: stored.fileName,
          useAsThumbnail: true,
        });
      }
      uiStore.getState().updateProject(projectId, { logoMarkUrl: url });
    },
  };
}

/** The save routines bound to the backend of the page. */
export function useSaveLogo(): LogoSaver {
  const storage = useStorageFunctions();
  const register = useMutation("assets:register");
  return useMemo(() => createLogoSaver({ storage, register }), [storage, register]);
}

/** Fetches a generated picture into a blob. */
export async function downloadImage(url: string, send: typeof fetch = (...a) => fetch(...a)): Promise<Blob> {
  try {
    const response = await send(url);
    if (!response.ok) throw new Error(String(response.status));
    return await response.blob();
  } catch {
    throw new Error("Could not download the generated image.");
  }
}
