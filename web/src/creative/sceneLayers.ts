// The layers of a video scene (background, foreground with device or logo, text
// overlay) and how a scene is composed at a local time.
import { Recording, type FollowTolerance } from "./recordings";
import { frameOrFallback } from "./frames";
import { loadPictureFile, pictureBitmap } from "./pictures";
import { safeArea, type Rect } from "../shared/design/targets";
import { TEXT_ANIMATION_SECONDS } from "./filmFrames";
import { DEFAULT_SCENE_STYLE, type CreativeVideoDocument, type SceneStyle, type VideoScene } from "./videoDocument";

export interface MediaBox extends Rect {
  radius: number;
}

export interface SceneLayout {
  mediaBox: MediaBox;
  textBox: Rect;
  /** Where the device frame picture goes (layout "device"). */
  device?: { frameId: string; box: Rect };
}

export function sceneLayout(style: SceneStyle | undefined, W: number, H: number): SceneLayout {
  let mediaBox: MediaBox = { x: 0, y: 0, width: W, height: H, radius: 0 };
  let textBox: Rect = { x: 0.07 * W, y: 0.08 * H, width: 0.86 * W, height: 0.25 * H };
  let device: SceneLayout["device"];
  if (style?.layout === "device") {
    const frame = frameOrFallback(style.frame);
    const { width: pw, height: ph } = frame.intrinsicSize;
    const scale = Math.min((0.76 * W) / pw, (0.62 * H) / ph);
    const box = { x: (W - pw * scale) / 2, y: 0.33 * H, width: pw * scale, height: ph * scale };
    device = { frameId: frame.id, box };
    const s = frame.screen;
    mediaBox = { x: box.x + s.x * box.width, y: box.y + s.y * box.height, width: s.width * box.width, height: s.height * box.height, radius: s.radius * box.width };
  } else if (style?.layout === "split") {
    if (H > W) mediaBox = { x: 0.08 * W, y: 0.36 * H, width: 0.84 * W, height: 0.57 * H, radius: 0.025 * W };
    else {
      mediaBox = { x: 0.52 * W, y: 0.08 * H, width: 0.43 * W, height: 0.84 * H, radius: 0.025 * W };
      textBox = { x: 0.06 * W, y: 0.2 * H, width: 0.4 * W, height: 0.6 * H };
    }
  } else if (style?.layout === "card") {
    textBox = { x: 0.1 * W, y: 0.3 * H, width: 0.8 * W, height: 0.5 * H };
  }
  if (style?.textPosition === "center") textBox = { ...textBox, y: (H - textBox.height) / 2 };
  if (style?.textPosition === "bottom") textBox = { ...textBox, y: 0.92 * H - textBox.height };
  return { mediaBox, textBox, ...(device ? { device } : {}) };
}

/** Splits at line breaks, then wraps greedily by words; a single long word keeps its own line. */
export function wrapLines(text: string, maxWidth: number, measure: (line: string) => number): string[] {
  const lines: string[] = [];
  for (const block of text.split("\n")) {
    let line = "";
    for (const word of block.split(/\s+/).filter(Boolean)) {
      const next = line ? `${line} ${word}` : word;
      if (line && measure(next) > maxWidth) {
        lines.push(line);
        line = word;
      } else line = next;
    }
    lines.push(line);
  }
  return lines;
}

export function textInLanguage(map: Record<string, string> | undefined, language: string, primary: string): string {
  return map?.[language] ?? map?.[primary] ?? "";
}

/** Where the unstyled text goes: Apple's safe area for the video's shape, none for Google Play and previews. */
export function unstyledTextArea(video: Pick<CreativeVideoDocument, "store" | "purpose">, W: number, H: number): Rect | undefined {
  if (video.store === "play" || video.purpose === "preview") return undefined;
  if (Math.abs(W / H - 5244 / 2950) < 0.01) return safeArea("apple-universal", W, H);
  return safeArea(video.purpose === "header" ? "apple-header" : "apple-search", W, H);
}

export interface SceneLayers {
  background: HTMLCanvasElement;
  foreground: HTMLCanvasElement;
  overlay: HTMLCanvasElement;
  mediaBox: MediaBox;
  overflow: boolean;
}

const canvasOf = (W: number, H: number) => Object.assign(document.createElement("canvas"), { width: W, height: H });
const context = (c: HTMLCanvasElement) => c.getContext("2d")!;

export const MEDIA_UNAVAILABLE = "Media could not be loaded";

/** A picture from its address: cached, with a 20-second limit. */
export async function loadPicture(url: string): Promise<ImageBitmap> {
  const timeout = new Promise<never>((_, reject) => setTimeout(() => reject(new Error(MEDIA_UNAVAILABLE)), 20_000));
  try {
    return await Promise.race([loadPictureFile(url).then(pictureBitmap), timeout]);
  } catch {
    throw new Error(MEDIA_UNAVAILABLE);
  }
}

export interface LayerInput {
  video: Pick<CreativeVideoDocument, "store" | "purpose" | "width">;
  scene: VideoScene;
  language: string;
  primary: string;
  urls: Record<string, string | undefined>;
  width: number;
  height: number;
  loadImage?: (url: string) => Promise<CanvasImageSource & { width: number; height: number }>;
}

export async function buildSceneLayers(input: LayerInput): Promise<SceneLayers> {
  const { scene, width: W, height: H } = input;
  const load = input.loadImage ?? loadPicture;
  const style = scene.style;
  const layout = sceneLayout(style, W, H);
  const background = canvasOf(W, H);
  const foreground = canvasOf(W, H);
  const overlay = canvasOf(W, H);
  if (style) {
    const ctx = context(background);
    if (style.backgroundEnd) {
      const g = ctx.createLinearGradient(0, 0, W, H);
      g.addColorStop(0, style.background);
      g.addColorStop(1, style.backgroundEnd);
      ctx.fillStyle = g;
    } else ctx.fillStyle = style.background;
    ctx.fillRect(0, 0, W, H);
    if (layout.device) {
      const frame = frameOrFallback(layout.device.frameId);
      const { x, y, width, height } = layout.device.box;
      context(foreground).drawImage(await load(frame.assetUrl), x, y, width, height);
    }
  }
  await document.fonts?.ready;
  let overflow = false;
  const text = textInLanguage(scene.text, input.language, input.primary);
  const ctx = context(overlay);
  if (style) {
    const e = (Math.min(W, H) * style.fontSize) / 100;
    const box = layout.textBox;
    let y = box.y;
    ctx.fillStyle = style.color;
    ctx.textAlign = "center";
    ctx.textBaseline = "top";
    for (const [block, size, weight] of [
      [text, e, 700],
      [textInLanguage(scene.subtitle, input.language, input.primary), 0.6 * e, 450],
    ] as const) {
      if (!block) continue;
      ctx.font = `${weight} ${size}px "Inter Variable", system-ui`;
      for (const line of wrapLines(block, box.width, (l) => ctx.measureText(l).width)) {
        if (ctx.measureText(line).width > box.width || y + 1.2 * size > box.y + box.height) overflow = true;
        ctx.fillText(line, box.x + box.width / 2, y);
        y += 1.25 * size;
      }
      y += 0.35 * e;
    }
  } else if (text) {
    const area = unstyledTextArea(input.video, W, H);
    const lines = text.split("\n").slice(0, 5);
    const limit = area ? area.height / (lines.length * 1.3) : H / 14;
    const l = Math.max(12, Math.min(Math.round(W / 22), limit));
    const middle = area ? area.y + area.height / 2 : 0.78 * H;
    const maxWidth = area ? 0.95 * area.width : 0.86 * W;
    ctx.font = `600 ${l}px system-ui`;
    ctx.fillStyle = "#ffffff";
    ctx.textAlign = "center";
    ctx.textBaseline = "middle";
    ctx.shadowColor = "rgba(0,0,0,.8)";
    ctx.shadowBlur = (8 * W) / input.video.width;
    const cx = area ? area.x + area.width / 2 : W / 2;
    lines.forEach((line, i) => ctx.fillText(line, cx, middle + (i - (lines.length - 1) / 2) * 1.2 * l, maxWidth));
  }
  if (scene.logoAssetId) {
    const url = input.urls[scene.logoAssetId];
    if (!url) throw new Error("Logo is unavailable");
    const logo = await load(url);
    const side = 0.09 * Math.min(W, H);
    const k = Math.min(side / logo.width, side / logo.height);
    context(foreground).drawImage(logo, 0.06 * W, 0.04 * H, logo.width * k, logo.height * k);
  }
  return { background, foreground, overlay, mediaBox: layout.mediaBox, overflow };
}

/** Draws the scene at local time t: background, moving media, foreground, animated text. */
export function composeScene(
  canvas: HTMLCanvasElement,
  scene: VideoScene,
  layers: SceneLayers,
  media: (CanvasImageSource & { width: number; height: number }) | null,
  t: number,
): void {
  const H = canvas.height;
  const ctx = context(canvas);
  ctx.drawImage(layers.background, 0, 0);
  const style = scene.style ?? { ...DEFAULT_SCENE_STYLE, fit: "cover" as const };
  if (media && scene.kind !== "card") {
    const box = layers.mediaBox;
    const s = Math.min(1, Math.max(0, t / scene.duration));
    const motion = scene.motion === "zoom" ? 1 + 0.08 * s : scene.motion === "pan" ? 1.08 : 1;
    const ratio = style.fit === "contain" ? Math.min(box.width / media.width, box.height / media.height) : Math.max(box.width / media.width, box.height / media.height);
    const scale = ratio * motion * style.scale;
    const w = media.width * scale;
    const h = media.height * scale;
    const x = box.x + (box.width - w) * (scene.motion === "pan" ? s : 0.5) + style.x * box.width;
    const y = box.y + (box.height - h) / 2 + style.y * box.height;
    ctx.save();
    ctx.beginPath();
    ctx.roundRect(box.x, box.y, box.width, box.height, box.radius);
    ctx.clip();
    ctx.drawImage(media, x, y, w, h);
    ctx.restore();
  }
  ctx.drawImage(layers.foreground, 0, 0);
  const animation = scene.style?.textAnimation;
  const u = animation && animation !== "none" ? Math.min(1, Math.max(0, t / TEXT_ANIMATION_SECONDS)) : 1;
  ctx.save();
  ctx.globalAlpha = u;
  ctx.drawImage(layers.overlay, 0, animation === "rise" ? 0.025 * H * (1 - u) : 0);
  ctx.restore();
}

export const SCENE_MEDIA_UNAVAILABLE = "Scene media is unavailable";

/** How far a video scene's recording may drift in the live preview before it jumps. */
export const PREVIEW_FOLLOW: FollowTolerance = { playing: 0.15, paused: 0.025 };

/** Builds an image, video or card scene of a video for the film frame renderer. */
export async function buildStandardScene(
  input: Omit<LayerInput, "loadImage">,
  prepareLayers: (input: Omit<LayerInput, "loadImage">) => Promise<SceneLayers> = buildSceneLayers,
): Promise<import("./filmFrames").BuiltScene> {
  const { scene } = input;
  let picture: (CanvasImageSource & { width: number; height: number }) | null = null;
  let recording: Recording | null = null;
  if (scene.kind !== "card") {
    const url = input.urls[scene.localizedAssetIds?.[input.language] ?? scene.assetId];
    if (!url) throw new Error(SCENE_MEDIA_UNAVAILABLE);
    if (scene.kind === "video") recording = await Recording.load(url, { maxSide: Math.max(input.width, input.height), waitMs: 20_000, failure: MEDIA_UNAVAILABLE });
    else picture = await loadPicture(url);
  }
  const layers = await prepareLayers(input);
  return {
    async draw(canvas, localTime, playing) {
      let media: (CanvasImageSource & { width: number; height: number }) | null = picture;
      if (recording) {
        const at = scene.trimStart + Math.min(localTime, scene.duration - 1 / 30);
        if (playing === undefined) await recording.seek(at);
        else {
          recording.setVolume(scene.volume);
          await recording.align(at, playing, PREVIEW_FOLLOW);
        }
        recording.capture();
        media = recording.frame;
      }
      canvas.getContext("2d")!.clearRect(0, 0, canvas.width, canvas.height);
      composeScene(canvas, scene, layers, media, localTime);
    },
    pause: () => recording?.pause(),
    dispose() {
      if (picture && "close" in picture) (picture as ImageBitmap).close();
      recording?.release();
    },
  };
}
