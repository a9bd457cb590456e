// What the editor says of its saving, and the save it asks for before the program quits or reloads.
import type { SaveState } from "../../kit";
import { systemWords } from "../../shared/ui/systemWords";
import { useUnsavedWork } from "../../shared/ui/unsavedWork";
import { isConflict } from "./editorDocument";
import type { VideoSession, VideoSessionState } from "./videoSession";

export function saveState(s: VideoSessionState): {
  state: SaveState;
  message?: string;
} {
  if (s.saving) return { state: "saving" };
  if (s.error)
    return {
      state: isConflict(s.error) ? "conflict" : "error",
      message: s.error,
    };
  if (s.dirty) {
    return {
      state: "saving",
      message: s.draftFailed
        ? "Local draft could not be saved. Keep this window open and save to Talvoy."
        : `Draft saved on ${systemWords.thisComputer}`,
    };
  }
  return { state: "saved" };
}

/** Unsaved changes, a save under way or an export hold a quit or reload; a video with scenes is saved first. */
export function useSaveBeforeLeaving(session: VideoSession, s: VideoSessionState, exportJob: string | null) {
  useUnsavedWork(
    () => s.dirty || s.busy,
    () => (s.dirty && s.film.scenes.length > 0 ? session.save() : undefined),
    { reason: () => (exportJob ? "export" : session.unsavedReason()) },
  );
}
