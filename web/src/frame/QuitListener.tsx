import { useEffect } from "react";
import { listen, type UnlistenFn } from "../native/events";
import { invokeCommand } from "../native/invoke";
import { exitApp } from "./appProcess";
import { confirmLeave, flushUnsavedWork } from "../shared/ui/unsavedWork";

export const QUIT_REQUESTED_EVENT = "quit-requested";
export const CLOSE_REQUESTED_EVENT = "talvoy://close-requested";

function acknowledge(): void {
  try {
    void invokeCommand("quit_ack").catch(() => {});
  } catch {
    // Not answering is the native side's cue to force the quit; nothing to do here.
  }
}

/**
 * Answers the native quit protocol and the window's close request: every request is
 * acknowledged at once; one at a time runs the unsaved-work guard and then exits.
 * Renders nothing.
 */
export function QuitListener() {
  useEffect(() => {
    let busy = false;
    let mounted = true;
    const unlisteners: UnlistenFn[] = [];

    const onQuit = async () => {
      acknowledge();
      if (busy) return;
      busy = true;
      try {
        if (await confirmLeave("quit")) {
          await exitApp(0);
        } else {
          busy = false;
        }
      } catch (error) {
        // The exit did not happen: the next request must be able to try again.
        console.error("Could not quit", error);
        busy = false;
      }
    };

    const keep = (pending: Promise<UnlistenFn>) =>
      pending.then(
        (unlisten) => (mounted ? unlisteners.push(unlisten) : unlisten()),
        (error) => console.error("Could not listen for quit requests", error),
      );
    void keep(listen(QUIT_REQUESTED_EVENT, () => void onQuit()));
    void keep(listen(CLOSE_REQUESTED_EVENT, () => void onQuit(), { target: "main" }));

    const onBlur = () => void flushUnsavedWork(0);
    window.addEventListener("blur", onBlur);

    return () => {
      mounted = false;
      window.removeEventListener("blur", onBlur);
      for (const unlisten of unlisteners) unlisten();
    };
  }, []);
  return null;
}
