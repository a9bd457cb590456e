// Videos drawn for agents: stills at chosen times and whole exports, through the designer's film
// renderer with its design and standard scenes.
import type { BackendClient } from "../../backend/client";
import { designSceneLoader } from "../../creative/publicDocuments";
import {
  FilmFrameRenderer,
  previewFrame,
  type SceneBuilder,
  type CreativeVideoDocument,
  exportVideo,
  type UrlMap,
  type VideoResult,
} from "../../creative/publicVideo";
import { filmSceneBuilder } from "../../creative/publicRendering";

export interface VideoRenderInput {
  projectId: string;
  video: CreativeVideoDocument;
  locale: string;
  primary: string;
  urls: UrlMap;
}

export interface VideoRenders {
  /** Frames at the times, each with its longest side at most `side`. */
  stills(input: VideoRenderInput, times: readonly number[], side: number): Promise<HTMLCanvasElement[]>;
  /** The whole video encoded by the native renderer under the render id. */
  exportFile(renderId: string, input: VideoRenderInput): Promise<VideoResult>;
}

function sceneBuilder(backend: Pick<BackendClient, "query">, input: VideoRenderInput): SceneBuilder {
  const { video, locale, primary, urls } = input;
  return filmSceneBuilder({ video, language: locale, primary, urls, loadDesign: designSceneLoader(backend, input.projectId) });
}

export function videoRenders(backend: Pick<BackendClient, "query">): VideoRenders {
  return {
    async stills(input, times, side) {
      const renderer = new FilmFrameRenderer(input.video, input.video.width, input.video.height, sceneBuilder(backend, input));
      try {
        const stills: HTMLCanvasElement[] = [];
        for (const t of times) stills.push(await previewFrame(renderer, t, side));
        return stills;
      } finally {
        renderer.dispose();
      }
    },
    exportFile: (renderId, input) =>
      exportVideo({ jobId: renderId, video: input.video, language: input.locale, urls: input.urls, buildScene: sceneBuilder(backend, input), checkCancelled: () => undefined }),
  };
}
