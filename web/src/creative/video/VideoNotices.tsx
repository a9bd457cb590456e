// The notices above the stage: a conflict with its two ways out, an error, a missing source, the
// progress of busy work (with the export's "Cancel"), an export that did not finish and a finished one.
import { Button, Notice, ProgressMeter } from "../../kit";
import { isConflict, unfinishedExportText, type SourceWarning, type VideoStore } from "./editorDocument";
import type { VideoExport } from "./useVideoExport";
import type { VideoSession, VideoSessionState } from "./videoSession";

export interface VideoNoticesProps {
  session: VideoSession;
  s: VideoSessionState;
  store: VideoStore;
  exporting: VideoExport;
  sourceWarning: SourceWarning | null;
  onReplaceSource: (warning: SourceWarning) => void;
  noScenes: boolean;
  mediaLoading: boolean;
}

export function VideoNotices({ session, s, store, exporting, sourceWarning, onReplaceSource, noScenes, mediaLoading }: VideoNoticesProps) {
  const conflict = isConflict(s.error);
  const { exportJob, unfinished, exportNotice } = exporting;
  return (
    <div className="tv-video-notices">
      {conflict && (
        <div role="alert" className="tv-notice tv-notice-error">
          <p className="tv-notice-text">{s.error}</p>
          <div className="tv-actions">
            <Button size="sm" onClick={() => void session.loadLatest()}>
              Load latest
            </Button>
            <Button size="sm" variant="secondary" onClick={() => void session.save(true)}>
              Save a copy
            </Button>
          </div>
        </div>
      )}
      {!conflict && s.error && (
        <p role="alert" className="tv-notice tv-notice-error">
          {s.error}
        </p>
      )}
      {sourceWarning && (
        <div role="alert" className="tv-notice tv-notice-warning">
          <span className="tv-notice-text">{sourceWarning.message}</span>{" "}
          <Button size="sm" variant="secondary" onClick={() => onReplaceSource(sourceWarning)}>
            Replace source
          </Button>
        </div>
      )}
      {s.busy && (
        <Notice
          action={
            exportJob ? (
              <Button size="sm" variant="secondary" onClick={exporting.cancel}>
                Cancel
              </Button>
            ) : undefined
          }
        >
          <ProgressMeter share={s.progress} phase={s.status ?? "Processing"} label="Progress" />
        </Notice>
      )}
      {unfinished && !s.busy && (
        <Notice
          tone="warning"
          onDismiss={exporting.endExport}
          action={
            <Button size="sm" variant="secondary" disabled={noScenes || sourceWarning !== null || mediaLoading} onClick={exporting.openExport}>
              Export again
            </Button>
          }
        >
          {unfinishedExportText(unfinished.name)}
        </Notice>
      )}
      {exportNotice && !s.busy && (
        <Notice
          tone="success"
          onDismiss={() => exporting.setExportNotice(null)}
          action={
            store === "play" ? (
              <Button size="sm" variant="secondary" onClick={exporting.openPlayListing}>
                Open Google Play listing
              </Button>
            ) : undefined
          }
        >
          {exportNotice}
        </Notice>
      )}
    </div>
  );
}
