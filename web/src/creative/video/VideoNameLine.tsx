// The line under the toolbar: the video's name with "Rename video", what kind of video it is and
// its size, and "Video settings".
import { Button, promptDialog } from "../../kit";
import type { VideoPurpose } from "../videoDocument";
import type { VideoStore } from "./editorDocument";
import type { VideoSession, VideoSessionState } from "./videoSession";

const STORE_LABELS: Record<VideoStore, string> = {
  ads: "Ad videos",
  play: "Google Play",
  apple: "App Store",
};
const APPLE_KINDS: Record<VideoPurpose, string> = {
  preview: "App Preview",
  header: "Headers",
  search: "Search Results",
};

function kindLabel(store: VideoStore, purpose: VideoPurpose): string {
  return store === "ads" ? "Ad video" : store === "play" ? "Promo video" : APPLE_KINDS[purpose];
}

export interface VideoNameLineProps {
  session: VideoSession;
  s: VideoSessionState;
  store: VideoStore;
  onSettings: () => void;
}

export function VideoNameLine({ session, s, store, onSettings }: VideoNameLineProps) {
  const rename = async () => {
    const name = await promptDialog({
      title: "Rename video",
      value: s.name,
      confirmLabel: "Done",
      maxLength: 120,
    });
    if (name !== null && name.trim() !== "") session.rename(name.trim());
  };

  return (
    <div className="tv-video-title">
      <strong>{s.name}</strong>
      <Button size="sm" variant="secondary" onClick={() => void rename()}>
        Rename video
      </Button>
      <span className="tv-meta">
        {STORE_LABELS[store]} · {kindLabel(store, s.film.purpose)} · {s.film.width} × {s.film.height}
      </span>
      <Button size="sm" variant="secondary" onClick={onSettings}>
        Video settings
      </Button>
    </div>
  );
}
