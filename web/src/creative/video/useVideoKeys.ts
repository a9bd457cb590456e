// The window-wide keys of the editor, applied to its session while it is not busy.
import { useEffect } from "react";
import { videoLength } from "../videoDocument";
import { videoKeyAction } from "./videoKeys";
import type { VideoSession } from "./videoSession";

export function useVideoKeys(session: VideoSession) {
  useEffect(() => {
    const onKey = (e: KeyboardEvent) => {
      const now = session.state.getState();
      if (now.busy) return;
      const video = {
        hasScenes: now.film.scenes.length > 0,
        total: videoLength(now.film),
        playhead: now.playhead,
      };
      const action = videoKeyAction(e, e.target, video);
      if (!action) return;
      e.preventDefault();
      if (action.kind === "undo") session.undo();
      else if (action.kind === "redo") session.redo();
      else if (action.kind === "seek") session.state.setState({ playing: false, playhead: action.time });
      else session.state.setState({ playing: !now.playing });
    };
    window.addEventListener("keydown", onKey);
    return () => window.removeEventListener("keydown", onKey);
  }, [session]);
}
