// How a film's scenes are drawn, for the preview, the export and the agents' stills alike:
// design scenes from their artboards, image, video and card scenes by their standard layers.
import { buildDesignScene } from "./designSceneBuilder";
import type { DesignSceneLoader } from "./designScenes";
import type { SceneBuilder } from "./filmFrames";
import { buildStandardScene } from "./sceneLayers";
import type { CreativeVideoDocument } from "./videoDocument";

export interface FilmScenes {
  video: CreativeVideoDocument;
  language: string;
  primary: string;
  urls: Record<string, string | undefined>;
  loadDesign: DesignSceneLoader;
  /** The frame size; the film's own unless given. */
  width?: number;
  height?: number;
  /** Prepares the standard scenes' layers (the preview keeps them in a cache). */
  prepareLayers?: Parameters<typeof buildStandardScene>[1];
}

export function filmSceneBuilder(input: FilmScenes): SceneBuilder {
  const { video, language, primary, urls, loadDesign } = input;
  const width = input.width ?? video.width;
  const height = input.height ?? video.height;
  return (scene) =>
    scene.kind === "design"
      ? buildDesignScene(scene, language, loadDesign, width, height)
      : buildStandardScene({ video, scene, language, primary, urls, width, height }, input.prepareLayers);
}
