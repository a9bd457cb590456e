// The picture of a creative video at any time: the scene at t, drawn over the
// previous scene's last frame while a transition runs.
import { sceneAt, videoLength, type CreativeVideoDocument, type VideoScene } from "./videoDocument";

export const FRAME_RATE = 30;
export const TRANSITION_SECONDS = 0.35;
export const TEXT_ANIMATION_SECONDS = 0.35;
export const VIDEO_JPEG_QUALITY = 0.92;

/**
 * A scene ready to draw. Without `playing` (exports) its recordings are seeked exactly; a live
 * preview passes whether it plays, and recordings then play along.
 */
export interface BuiltScene {
  draw(canvas: HTMLCanvasElement, localTime: number, playing?: boolean): void | Promise<void>;
  /** Stops the scene's recordings while another scene is shown. */
  pause?(): void;
  dispose(): void;
}

export type SceneBuilder = (scene: VideoScene, index: number) => Promise<BuiltScene>;

function canvasOf(width: number, height: number): HTMLCanvasElement {
  const canvas = document.createElement("canvas");
  canvas.width = width;
  canvas.height = height;
  return canvas;
}

export class FilmFrameRenderer {
  readonly output: HTMLCanvasElement;
  private readonly current: HTMLCanvasElement;
  private readonly previous: HTMLCanvasElement;
  private readonly cache = new Map<number, Promise<BuiltScene>>();
  private readonly length: number;

  constructor(
    private readonly video: Pick<CreativeVideoDocument, "scenes">,
    readonly width: number,
    readonly height: number,
    private readonly build: SceneBuilder,
  ) {
    this.output = canvasOf(width, height);
    this.current = canvasOf(width, height);
    this.previous = canvasOf(width, height);
    this.length = videoLength(video);
  }

  private scene(index: number): Promise<BuiltScene> {
    let pending = this.cache.get(index);
    if (!pending) {
      pending = this.build(this.video.scenes[index]!, index);
      pending.catch(() => this.cache.delete(index));
      this.cache.set(index, pending);
    }
    return pending;
  }

  private drop(index: number): void {
    const pending = this.cache.get(index);
    this.cache.delete(index);
    pending?.then((s) => s.dispose()).catch(() => undefined);
  }

  /** The frame at t; a live preview passes `playing` (see `BuiltScene`). */
  async frame(t: number, playing?: boolean): Promise<HTMLCanvasElement> {
    const time = Math.min(Math.max(0, t), this.length - 1 / 60);
    const { scene, index, progress } = sceneAt(this.video, time);
    const local = progress * scene.duration;
    for (const cached of [...this.cache.keys()]) if (cached < index - 1 || cached > index + 1) this.drop(cached);
    if (playing !== undefined) this.pauseAllBut(index);

    await (await this.scene(index)).draw(this.current, local, playing);
    const ctx = this.output.getContext("2d")!;
    ctx.clearRect(0, 0, this.width, this.height);
    if (index > 0 && local < TRANSITION_SECONDS && scene.transition !== "cut") {
      const before = this.video.scenes[index - 1]!;
      // The previous scene shows its last frame, standing still.
      await (await this.scene(index - 1)).draw(this.previous, before.duration - 1 / FRAME_RATE, playing === undefined ? undefined : false);
      ctx.drawImage(this.previous, 0, 0);
      const k = local / TRANSITION_SECONDS;
      if (scene.transition === "fade") {
        ctx.globalAlpha = k;
        ctx.drawImage(this.current, 0, 0);
        ctx.globalAlpha = 1;
      } else {
        ctx.drawImage(this.current, this.width * (1 - k), 0);
      }
    } else {
      ctx.drawImage(this.current, 0, 0);
    }
    return this.output;
  }

  private pauseAllBut(index: number): void {
    for (const [cached, pending] of this.cache) if (cached !== index) pending.then((s) => s.pause?.()).catch(() => undefined);
  }

  dispose(): void {
    for (const index of [...this.cache.keys()]) this.drop(index);
  }
}

/** The frame at t scaled so its longer side is at most `largestSide` (never enlarged). */
export async function previewFrame(renderer: FilmFrameRenderer, t: number, largestSide: number): Promise<HTMLCanvasElement> {
  const frame = await renderer.frame(t);
  const scale = Math.min(1, largestSide / Math.max(frame.width, frame.height));
  const out = canvasOf(Math.max(2, Math.round(frame.width * scale)), Math.max(2, Math.round(frame.height * scale)));
  out.getContext("2d")!.drawImage(frame, 0, 0, out.width, out.height);
  return out;
}
