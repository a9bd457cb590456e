// Animated App Store banners: the film of one header or search artboard, rendered per language
// through the video export sequence, saved to a folder or uploaded for Apple.
import type { BackendClient } from "../../backend/client";
import { buildDesignScene } from "../designSceneBuilder";
import { designSceneLoader } from "../designScenes";
import type { Artboard } from "../../shared/design/schema";
import type { CreativeVideoDocument } from "../videoDocument";
import { backendUploads, exportVideo, uploadFinishedVideo } from "../videoExport";
import { VideoExportSequence, type SequenceNative } from "../videoSequence";

export const ANIMATE_FIRST = "Animate the design first.";
export const CONNECT_APP_STORE = "Connect this project to App Store Connect on Main Page first.";

export type BannerPurpose = "header" | "search";

const SIZES: Record<BannerPurpose, { width: number; height: number }> = {
  search: { width: 1920, height: 1280 },
  header: { width: 3840, height: 1646 },
};

/** The film of one animated artboard: one design scene as long as its motion. */
export function bannerFilm(artboard: Artboard, documentTarget: string, purpose: BannerPurpose): CreativeVideoDocument {
  if (!artboard.motion) throw new Error(ANIMATE_FIRST);
  return {
    store: "apple",
    schemaVersion: 2,
    purpose,
    ...SIZES[purpose],
    fps: 30,
    posterTime: 0,
    music: null,
    scenes: [
      {
        id: artboard.id,
        assetId: "",
        kind: "design",
        design: { target: documentTarget, artboardId: artboard.id },
        duration: artboard.motion.duration,
        trimStart: 0,
        motion: "none",
        transition: "cut",
        text: {},
        volume: 0,
      },
    ],
  };
}

export const bannerPurpose = (target: string): BannerPurpose => (target.startsWith("apple-search") ? "search" : "header");

/** The sequence of one designer workspace: renders design scenes read back from the backend. */
export function bannerSequence(backend: BackendClient, projectId: string, inNativeApp: () => boolean, native?: SequenceNative): VideoExportSequence {
  const loader = designSceneLoader(backend, projectId);
  return new VideoExportSequence({
    inNativeApp,
    ...(native ? { native } : {}),
    render: ({ id, film, language, checkCancelled }) =>
      exportVideo({
        jobId: id,
        video: film,
        language,
        urls: {},
        buildScene: (scene) => buildDesignScene(scene, language, loader, film.width, film.height),
        checkCancelled,
      }),
    upload: ({ fileName, result, film, language, checkCancelled }) =>
      uploadFinishedVideo(backendUploads(backend), { projectId, fileName, result, film, locale: language, checkCancelled }),
  });
}
