// The video editor's scene strip: the length field and one tile per scene, chosen by a click or
// Enter and moved by dragging or with Alt+Left and Alt+Right; a move is announced.
import { useLayoutEffect, useRef, useState, type CSSProperties, type KeyboardEvent } from "react";
import { Button, Field, TextInput, ToneScope } from "../../kit";
import { FilmIcon, LayersIcon } from "../../shared/ui/icons";
import { DEFAULT_SCENE_STYLE, type VideoScene } from "../videoDocument";
import type { MediaItem } from "./editorDocument";
import { canAddScene } from "./sceneEdits";
import type { VideoSessionState } from "./videoSession";

function sceneLabel(scene: VideoScene, media: readonly MediaItem[]): string {
  if (scene.kind === "card") return "Title card";
  if (scene.kind === "design") return "Design";
  const item = media.find((m) => m._id === scene.assetId);
  return item && !item.missing && item.url ? item.fileName : "File unavailable";
}

/** What a scene tile shows: a title card's text on its background, a mark for a design or a
 * recording, or the picture repeated along the tile like a film strip. */
function TilePicture({ scene, media, language, primaryLanguage }: { scene: VideoScene; media: readonly MediaItem[]; language: string; primaryLanguage: string }) {
  if (scene.kind === "card") {
    const style = { ...DEFAULT_SCENE_STYLE, ...scene.style };
    return (
      <small className="tv-video-thumb is-card" style={{ background: style.background, color: style.color }}>
        {scene.text[language] || scene.text[primaryLanguage] || "Title card"}
      </small>
    );
  }
  if (scene.kind === "design" || scene.kind === "video") {
    const Mark = scene.kind === "design" ? LayersIcon : FilmIcon;
    return (
      <span className="tv-video-thumb">
        <Mark size={18} aria-hidden="true" />
      </span>
    );
  }
  const item = media.find((m) => m._id === (scene.localizedAssetIds?.[language] ?? scene.assetId));
  const url = item?.url && !item.missing ? item.url : null;
  return <span className="tv-video-thumb is-picture" style={url ? { backgroundImage: `url(${JSON.stringify(url)})` } : undefined} />;
}

/** Where the playhead stands inside a scene, as a share of the scene, or null when it is elsewhere. */
function playheadShare(playhead: number, start: number, duration: number, last: boolean): number | null {
  if (duration <= 0 || playhead < start) return null;
  if (playhead < start + duration || (last && playhead <= start + duration + 1e-6)) return Math.min(1, (playhead - start) / duration);
  return null;
}

/** The step a key asks a scene tile to move by, or null. */
export function tileStep(e: Pick<KeyboardEvent, "key" | "altKey" | "ctrlKey" | "metaKey" | "shiftKey">, index: number, count: number): -1 | 1 | null {
  if (!e.altKey || e.ctrlKey || e.metaKey || e.shiftKey) return null;
  if (e.key === "ArrowLeft" && index > 0) return -1;
  if (e.key === "ArrowRight" && index < count - 1) return 1;
  return null;
}

export interface SceneStripProps {
  state: VideoSessionState;
  language: string;
  primaryLanguage: string;
  media: readonly MediaItem[];
  total: number;
  max: number;
  onAdd: () => void;
  onSelect: (sceneId: string, playhead: number) => void;
  onLength: (length: number) => void;
  /** Puts the dragged scene before the target scene. */
  onMove: (dragged: string, target: string) => void;
  /** Moves a scene one place earlier or later. */
  onStep: (sceneId: string, by: -1 | 1) => void;
}

export function SceneStrip({ state, language, primaryLanguage, media, total, max, onAdd, onSelect, onLength, onMove, onStep }: SceneStripProps) {
  // The length is taken once typed (Enter or leaving the field), not per keystroke.
  const commitLength = (text: string) => {
    const value = Number(text);
    if (text.trim() !== "" && Number.isFinite(value) && Math.abs(value - total) > 1e-9) onLength(value);
  };
  const scenes = state.film.scenes;
  const appPreview = (state.film.store ?? "apple") === "apple" && state.film.purpose === "preview";
  const starts = scenes.map((_, i) => scenes.slice(0, i).reduce((sum, s) => sum + s.duration, 0));
  const list = useRef<HTMLOListElement>(null);
  const [moved, setMoved] = useState("");
  // A moved tile's node is put elsewhere in the list, which takes the focus from it: it gets it back.
  const refocus = useRef<string | null>(null);
  useLayoutEffect(() => {
    const id = refocus.current;
    if (!id) return;
    refocus.current = null;
    list.current?.querySelector<HTMLElement>(`[data-scene="${CSS.escape(id)}"] button`)?.focus();
  });
  const onTileKey = (e: KeyboardEvent, scene: VideoScene, index: number) => {
    const by = tileStep(e, index, scenes.length);
    if (by === null) return;
    e.preventDefault();
    if (state.busy) return;
    refocus.current = scene.id;
    onStep(scene.id, by);
    setMoved(`Scene moved to position ${index + by + 1} of ${scenes.length}`);
  };
  return (
    <ToneScope size="sm">
      <section aria-label="Scenes" className="tv-video-strip">
        <div className="tv-video-strip-head">
          <h2 className="tv-panel-section-title">
            Scenes {scenes.length}
          </h2>
          <Button size="sm" variant="secondary" aria-label="Add scene at the end" data-like="Add scene" disabled={state.busy || !canAddScene(state.film)} onClick={onAdd}>
            Add scene
          </Button>
          {scenes.length > 0 && (
            <Field label="Length" className="tv-video-length">
              <TextInput
                key={total}
                type="number"
                step={0.5}
                min={appPreview ? 15 : 0.5}
                max={appPreview ? 30 : max}
                title={appPreview ? "The App Store takes 15 to 30 seconds. The last scene grows or shrinks to fit." : undefined}
                style={appPreview && (total < 15 || total > 30) ? { borderColor: "#d97706", background: "#fef3c7" } : undefined}
                defaultValue={Math.round(total * 10) / 10}
                onBlur={(e) => commitLength(e.currentTarget.value)}
                onKeyDown={(e) => {
                  if (e.key === "Enter") commitLength(e.currentTarget.value);
                }}
              />
            </Field>
          )}
        </div>
        {scenes.length === 0 ? (
          <p className="tv-video-strip-empty">Your scenes will appear here, in playback order.</p>
        ) : (
          <ol ref={list} className="tv-video-scenes">
            {scenes.map((scene, index) => {
              const share = playheadShare(state.playhead, starts[index]!, scene.duration, index === scenes.length - 1);
              return (
                <li
                  key={scene.id}
                  data-scene={scene.id}
                  draggable={!state.busy}
                  // A longer scene takes a longer tile, as on a timeline.
                  style={{ "--tv-scene-length": scene.duration } as CSSProperties}
                  onClick={() => onSelect(scene.id, starts[index]! + 0.35)}
                  onDragStart={(e) => e.dataTransfer.setData("text/plain", scene.id)}
                  onDragOver={(e) => e.preventDefault()}
                  onDrop={(e) => {
                    e.preventDefault();
                    if (!state.busy) onMove(e.dataTransfer.getData("text/plain"), scene.id);
                  }}
                >
                  {/* The tile's control: its name is the scene's, its text what the tile shows first;
                      name and length read as one line ("Scene 1 · 3s"). */}
                  <span className="tv-video-scene-line">
                    <button
                      type="button"
                      className="tv-video-scene"
                      aria-label={`Scene ${index + 1}: ${sceneLabel(scene, media)}`}
                      aria-current={scene.id === (state.activeSceneId ?? scenes[0]?.id) ? "true" : undefined}
                      aria-keyshortcuts="Alt+ArrowLeft Alt+ArrowRight"
                      title="Drag to reorder, or use Alt+Left and Alt+Right"
                      onKeyDown={(e) => onTileKey(e, scene, index)}
                    >
                      Scene {index + 1}
                    </button>{" "}
                    <span className="tv-video-scene-length">· {scene.duration}s</span>
                  </span>
                  <TilePicture scene={scene} media={media} language={language} primaryLanguage={primaryLanguage} />
                  {share !== null && <span className="tv-video-playhead" aria-hidden="true" style={{ "--tv-playhead": share } as CSSProperties} />}
                </li>
              );
            })}
          </ol>
        )}
        <p className="u-sr-only" role="status">
          {moved}
        </p>
      </section>
    </ToneScope>
  );
}
