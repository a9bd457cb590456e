// The video editor's export: the shared export sequence, drawing the editor's image, video, card
// and design scenes, and uploading each file to the project's media when asked.
import type { DesignSceneLoader } from "../designScenes";
import { filmSceneBuilder } from "../filmScenes";
import { exportVideo, uploadFinishedVideo, type UrlMap, type VideoResult, type VideoUploadFunctions } from "../videoExport";
import { VideoExportSequence, type ExportRequest, type RenderRequest, type SequenceOptions } from "../videoSequence";

export interface EditorExportRequest extends ExportRequest {
  primaryLanguage: string;
  urls: UrlMap;
  loadDesign: DesignSceneLoader;
  projectId: string;
}

/** Renders one language through the frame-stream driver, drawing every scene here. */
export function renderLanguage({ id, film, language, checkCancelled, request }: RenderRequest<EditorExportRequest>): Promise<VideoResult> {
  const { primaryLanguage, urls, loadDesign } = request;
  return exportVideo({
    jobId: id,
    video: film,
    language,
    urls,
    checkCancelled,
    buildScene: filmSceneBuilder({ video: film, language, primary: primaryLanguage, urls, loadDesign }),
  });
}

/** The editor's sequence; `options` replaces the native side, the render or the ids (in tests). */
export function editorExportSequence(upload: VideoUploadFunctions, options: Partial<SequenceOptions<EditorExportRequest>> = {}) {
  return new VideoExportSequence<EditorExportRequest>({
    render: renderLanguage,
    upload: ({ fileName, result, film, language, checkCancelled, request }) =>
      uploadFinishedVideo(upload, { projectId: request.projectId, fileName, result, film, locale: language, checkCancelled }),
    ...options,
  });
}
