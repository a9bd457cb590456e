// The stage on the designer's backdrop: the empty video's start, or the live preview fitted to it
// with the transport under it.
import { useMemo } from "react";
import { Button, EmptyState, FloatingToolbar, Slider } from "../../kit";
import type { DesignSceneLoader } from "../designScenes";
import { availableMedia } from "./editorDocument";
import { canAddScene } from "./sceneEdits";
import { VideoPreview } from "./VideoPreview";
import type { VideoSession, VideoSessionState } from "./videoSession";

export interface VideoStageProps {
  session: VideoSession;
  s: VideoSessionState;
  language: string;
  primaryLanguage: string;
  loadDesign: DesignSceneLoader;
  total: number;
  noScenes: boolean;
  mediaLoading: boolean;
  onTemplate: () => void;
  onAddScene: () => void;
}

export function VideoStage({ session, s, language, primaryLanguage, loadDesign, total, noScenes, mediaLoading, onTemplate, onAddScene }: VideoStageProps) {
  const mediaUrlsKey = JSON.stringify([...availableMedia(s.media ?? [])]);
  const mediaUrls = useMemo(() => Object.fromEntries(JSON.parse(mediaUrlsKey) as [string, string][]), [mediaUrlsKey]);
  return (
    // The empty video's stage and the film's are two elements: when the first scene comes, the
    // focus on the empty state's "Add scene" goes to the one of the strip (alike by data-like), which stays.
    <div key={noScenes ? "empty" : "film"} className="tv-video-stage dz-backdrop">
      {noScenes && mediaLoading && <p className="tv-video-hint">Processing</p>}
      {noScenes && !mediaLoading && (
        <EmptyState
          title="Make your first video"
          description="Start with an app recording, an image or one of your screenshot designs."
          action={
            <div className="tv-video-actions">
              <Button size="sm" variant="secondary" disabled={s.busy} onClick={onTemplate}>
                Start with a template
              </Button>
              <Button size="sm" aria-label="Add scene to start the video" data-like="Add scene" disabled={s.busy || !canAddScene(s.film)} onClick={onAddScene}>
                Add scene
              </Button>
            </div>
          }
        />
      )}
      {!noScenes && !mediaLoading && (
        <section aria-label="Live preview" className="tv-video-preview">
          <VideoPreview
            film={s.film}
            language={language}
            primaryLanguage={primaryLanguage}
            urls={mediaUrls}
            time={s.playhead}
            playing={s.playing}
            loadDesign={loadDesign}
            onTime={(playhead) => session.state.setState({ playhead })}
            onEnd={() => session.state.setState({ playing: false })}
            onError={(error) => session.state.setState({ error, playing: false })}
          />
        </section>
      )}
      {!noScenes && (
        <FloatingToolbar className="tv-video-transport">
          <Button
            size="sm"
            disabled={mediaLoading}
            onClick={() =>
              session.state.setState(
                s.playing ? { playing: false } : { playing: true, ...(s.playhead >= total - 1e-6 ? { playhead: 0 } : {}) },
              )
            }
          >
            {s.playing ? "Pause" : "Preview video"}
          </Button>
          <span className="tv-meta">Live preview</span>
          <Slider
            label="Video position"
            min={0}
            max={total}
            step={1 / 30}
            value={Math.min(s.playhead, total)}
            format={(time) => `${time.toFixed(1)} s`}
            onChange={(playhead) => session.state.setState({ playing: false, playhead })}
          />
        </FloatingToolbar>
      )}
    </div>
  );
}
