// Builds the design scenes of a video: the artboard fitted into the frame on black, moving
// by its motion.
import { ArtboardFrameRenderer } from "./artboardRenderer";
import type { DesignSceneLoader } from "./designScenes";
import type { BuiltScene } from "./filmFrames";
import { layerPlacement } from "./motion";
import type { VideoScene } from "./videoDocument";

export async function buildDesignScene(
  scene: VideoScene,
  language: string,
  load: DesignSceneLoader,
  width: number,
  height: number,
): Promise<BuiltScene> {
  const { artboard, urls } = await load(scene, language);
  const scale = Math.min(width / artboard.width, height / artboard.height);
  const size = { width: Math.max(2, Math.round(artboard.width * scale)), height: Math.max(2, Math.round(artboard.height * scale)) };
  const renderer = await ArtboardFrameRenderer.create(artboard, urls, size);
  return {
    async draw(canvas, localTime, playing) {
      const frame = playing ? renderer.renderPlaying(localTime, layerPlacement) : await renderer.renderExactly(localTime, layerPlacement);
      const ctx = canvas.getContext("2d")!;
      ctx.fillStyle = "#000000";
      ctx.fillRect(0, 0, canvas.width, canvas.height);
      ctx.drawImage(frame, (canvas.width - size.width) / 2, (canvas.height - size.height) / 2);
    },
    pause: () => renderer.pauseMedia(),
    dispose: () => renderer.dispose(),
  };
}
