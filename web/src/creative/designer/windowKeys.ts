// The designer's keys on the window: each key-down goes to the workspace's current handler, and the
// hand mode held with Space ends on any key-up or when the window loses focus.
import { useEffect, type MutableRefObject } from "react";

export function useWindowKeys(handler: MutableRefObject<(e: KeyboardEvent) => void>, setPanning: (on: boolean) => void) {
  useEffect(() => {
    const listener = (e: KeyboardEvent) => handler.current(e);
    const release = () => setPanning(false);
    window.addEventListener("keydown", listener);
    window.addEventListener("keyup", release);
    window.addEventListener("blur", release);
    return () => {
      window.removeEventListener("keydown", listener);
      window.removeEventListener("keyup", release);
      window.removeEventListener("blur", release);
    };
  }, [handler, setPanning]);
}
