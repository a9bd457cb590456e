// A timer for work that waits until typing pauses. The pause counts from the last keystroke
// anywhere on the page, not from when the timer was set: a text area that does not re-render
// on each key still holds the work off while it is typed in. When the timer runs out while
// keystrokes are still waiting to be handled (a large text makes each one slow, so they queue),
// it starts again: work slipped in between queued keys would make every one of them wait longer.

interface Scheduling {
  isInputPending?: () => boolean;
}

const inputPending = (): boolean =>
  (
    globalThis.navigator as (Navigator & { scheduling?: Scheduling }) | undefined
  )?.scheduling?.isInputPending?.() ?? false;

let lastKeystroke = Number.NEGATIVE_INFINITY;
let following = false;

/** Notes the time of every edit on the page, from the first timer on. */
function followKeystrokes(): void {
  if (following || typeof document === "undefined") return;
  following = true;
  document.addEventListener(
    "input",
    () => {
      lastKeystroke = Date.now();
    },
    { capture: true, passive: true },
  );
}

/** Runs `work` once `ms` passed since the last keystroke with none waiting; answers the cancel. */
export function afterTypingPause(work: () => void, ms: number): () => void {
  followKeystrokes();
  let timer: ReturnType<typeof setTimeout>;
  const check = () => {
    const since = Date.now() - lastKeystroke;
    if (inputPending()) arm(ms);
    else if (since < ms) arm(ms - since);
    else work();
  };
  const arm = (wait: number) => {
    timer = setTimeout(check, wait);
  };
  arm(ms);
  return () => clearTimeout(timer);
}
