// The live preview: plays the document in the editor through the film frame renderer, at most
// 30 frames a second, only while something changes, with the music faded as exported.
import { useEffect, useLayoutEffect, useRef, useState } from "react";
import type { DesignSceneLoader } from "../designScenes";
import { FilmFrameRenderer } from "../filmFrames";
import { filmSceneBuilder } from "../filmScenes";
import { videoLength, type CreativeVideoDocument } from "../videoDocument";
import { previewLayers } from "./layerCache";
import { fitInside, musicVolumeAt, previewSize } from "./previewMath";
import { holdMemoryRelease } from "../../native/pageMemory";

export const FRAME_INTERVAL_MS = 1000 / 30;

export interface VideoPreviewProps {
  film: CreativeVideoDocument;
  language: string;
  primaryLanguage: string;
  urls: Readonly<Record<string, string>>;
  time: number;
  playing: boolean;
  loadDesign: DesignSceneLoader;
  onTime(time: number): void;
  onEnd(): void;
  onError(message: string): void;
}

/**
 * The time to draw: the editor's when the user moved the playhead (more than 0.05 s away from
 * the last drawn time), advanced while playing by the elapsed time (at most 0.1 s a frame),
 * never past the end.
 */
export function nextPreviewTime(s: { editorTime: number; lastDrawn: number; playing: boolean; elapsed: number; total: number }): number {
  let time = Math.abs(s.editorTime - s.lastDrawn) > 0.05 ? s.editorTime : s.lastDrawn;
  if (s.playing) time += Math.min(0.1, Math.max(0, s.elapsed));
  return Math.min(Math.max(0, time), s.total);
}

/** The key that restarts the preview: the document, the languages and the media it plays. */
export function previewKey(film: CreativeVideoDocument, language: string, primaryLanguage: string, urls: Readonly<Record<string, string>>): string {
  const media = film.scenes.map((scene) => [
    urls[scene.localizedAssetIds?.[language] ?? scene.assetId] ?? null,
    scene.logoAssetId ? (urls[scene.logoAssetId] ?? null) : null,
  ]);
  media.push([film.music ? (urls[film.music.assetId] ?? null) : null]);
  return JSON.stringify([film, language, primaryLanguage, JSON.stringify(media)]);
}

export function VideoPreview(p: VideoPreviewProps) {
  const canvas = useRef<HTMLCanvasElement>(null);
  const latest = useRef(p);
  latest.current = p;
  const wake = useRef<() => void>(() => {});
  const key = previewKey(p.film, p.language, p.primaryLanguage, p.urls);
  const size = previewSize(p.film.width, p.film.height);

  useEffect(() => {
    const { film, language, primaryLanguage, urls } = latest.current;
    const total = videoLength(film);
    if (total <= 0) return;
    const { width, height } = previewSize(film.width, film.height);
    const loadDesign: DesignSceneLoader = (scene, sceneLanguage) => latest.current.loadDesign(scene, sceneLanguage);
    const renderer = new FilmFrameRenderer(
      film,
      width,
      height,
      filmSceneBuilder({ video: film, language, primary: primaryLanguage, urls, loadDesign, width, height, prepareLayers: previewLayers.layers }),
    );
    const musicUrl = film.music ? urls[film.music.assetId] : undefined;
    const audio = musicUrl ? new Audio(musicUrl) : null;
    let stopped = false;
    let running = false;
    let again = false;
    let frameRequest = 0;
    let lastDrawn = -1;
    let lastFrameAt = 0;
    let firstAfterWake = true;

    const music = (time: number, playing: boolean) => {
      if (!audio || !film.music) return;
      const limit = Math.min(total, Number.isFinite(audio.duration) ? audio.duration : Infinity);
      audio.volume = Math.min(1, Math.max(0, musicVolumeAt(film.music, time, total, Number.isFinite(audio.duration) ? audio.duration : undefined)));
      if (Math.abs(audio.currentTime - time) > 0.2 && time < limit) audio.currentTime = time;
      if (playing && time < limit) void audio.play().catch(() => undefined);
      else audio.pause();
    };

    const frame = async (now: number) => {
      frameRequest = 0;
      if (stopped) return;
      if (!firstAfterWake && now - lastFrameAt < FRAME_INTERVAL_MS) return schedule();
      firstAfterWake = false;
      const elapsed = lastFrameAt ? (now - lastFrameAt) / 1000 : 0;
      lastFrameAt = now;
      const props = latest.current;
      const time = nextPreviewTime({ editorTime: props.time, lastDrawn: lastDrawn < 0 ? props.time : lastDrawn, playing: props.playing, elapsed, total });
      running = true;
      try {
        const drawn = await renderer.frame(time, props.playing);
        if (stopped) return;
        if (!latest.current.playing && Math.abs(latest.current.time - time) > 0.05) {
          // The playhead moved on while this frame was drawn: draw the newer time instead.
          again = true;
        } else {
          canvas.current?.getContext("2d")?.drawImage(drawn, 0, 0);
          lastDrawn = time;
          music(time, latest.current.playing);
          if (latest.current.playing) {
            latest.current.onTime(time);
            if (time >= total) latest.current.onEnd();
          }
        }
      } catch (error) {
        if (stopped) return;
        audio?.pause();
        latest.current.onError(error instanceof Error ? error.message : String(error));
        latest.current.onEnd();
        stopped = true;
        return;
      } finally {
        running = false;
      }
      if (again || latest.current.playing) {
        again = false;
        schedule();
      }
    };
    const schedule = () => {
      if (!stopped && !frameRequest) frameRequest = requestAnimationFrame((now) => void frame(now));
    };
    wake.current = () => {
      if (running) {
        again = true;
        return;
      }
      firstAfterWake = true;
      schedule();
    };
    wake.current();
    return () => {
      stopped = true;
      if (frameRequest) cancelAnimationFrame(frameRequest);
      wake.current = () => {};
      audio?.pause();
      audio?.removeAttribute("src");
      renderer.dispose();
    };
  }, [key]);

  useEffect(() => wake.current(), [p.playing, p.time]);
  // The page's memory is not released mid-playback, where its pause would show.
  useEffect(() => (p.playing ? holdMemoryRelease() : undefined), [p.playing]);

  // The picture fills the room its parent gives it, at the film's proportions.
  const ratio = p.film.width / p.film.height;
  const [fitted, setFitted] = useState<{ width: number; height: number } | null>(null);
  useLayoutEffect(() => {
    const room = canvas.current?.parentElement;
    if (!room || typeof ResizeObserver === "undefined") return;
    const measure = () => setFitted(fitInside({ width: room.clientWidth, height: room.clientHeight }, ratio));
    measure();
    const observer = new ResizeObserver(measure);
    observer.observe(room);
    return () => observer.disconnect();
  }, [ratio]);

  return (
    <canvas
      ref={canvas}
      width={size.width}
      height={size.height}
      aria-label="Live preview"
      className="tv-video-canvas"
      style={fitted && fitted.width > 0 ? { width: fitted.width, height: fitted.height } : undefined}
    />
  );
}
