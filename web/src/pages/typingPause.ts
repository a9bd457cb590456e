// A timer for work that waits until typing pauses. When it runs out while keystrokes are still
// waiting to be handled (a large text makes each one slow, so they queue), it starts again:
// work slipped in between queued keys would make every one of them wait longer still.

interface Scheduling {
  isInputPending?: () => boolean;
}

const inputPending = (): boolean =>
  (
    globalThis.navigator as (Navigator & { scheduling?: Scheduling }) | undefined
  )?.scheduling?.isInputPending?.() ?? false;

/** Runs `work` once `ms` passed with no keystroke waiting; answers the cancel. */
export function afterTypingPause(work: () => void, ms: number): () => void {
  let timer: ReturnType<typeof setTimeout>;
  const arm = () => {
    timer = setTimeout(() => (inputPending() ? arm() : work()), ms);
  };
  arm();
  return () => clearTimeout(timer);
}
