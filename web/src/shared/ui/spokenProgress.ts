// What a screen reader hears of long work: the share and the phase, not the whole card, at most
// once every few seconds while it runs, and the ending at once.
import { useEffect, useRef, useState } from "react";

export const SPOKEN_PROGRESS_MS = 5_000;

/** The words of one announcement: "40%, uploading the build". */
export function progressWords(share: number, phase?: string): string {
  const percent = Math.round(Math.min(1, Math.max(0, Number.isFinite(share) ? share : 0)) * 100);
  return phase ? `${percent}%, ${phase}` : `${percent}%`;
}

/**
 * The text of a live region for running work: `running` words are taken at most every
 * `interval` ms (the first at once); `ended` words (the work's end) replace them at once.
 */
export function useSpokenProgress(running: string, ended: string | null, interval = SPOKEN_PROGRESS_MS): string {
  const [spoken, setSpoken] = useState(ended ?? running);
  const last = useRef(0);
  const latest = useRef(running);
  latest.current = running;
  const pending = useRef<ReturnType<typeof setTimeout> | null>(null);

  useEffect(() => {
    if (ended !== null) {
      if (pending.current) clearTimeout(pending.current);
      pending.current = null;
      setSpoken(ended);
      return;
    }
    const wait = last.current + interval - Date.now();
    if (wait <= 0) {
      last.current = Date.now();
      setSpoken(running);
    } else if (!pending.current) {
      pending.current = setTimeout(() => {
        pending.current = null;
        last.current = Date.now();
        setSpoken(latest.current);
      }, wait);
    }
  }, [running, ended, interval]);

  useEffect(() => () => void (pending.current && clearTimeout(pending.current)), []);
  return spoken;
}
