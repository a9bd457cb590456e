// Undo history of an editor whose state is plain JSON. Edits of one group (a focused field, or
// everything between two pointer presses) arriving less than 750 ms apart form one undo step.

export const HISTORY_LIMIT = 100;
export const GROUP_PAUSE_MS = 750;

export interface EditHistory<T> {
  readonly current: T;
  readonly past: readonly T[];
  readonly future: readonly T[];
  readonly group: unknown;
  readonly at: number;
}

export function startHistory<T>(state: T): EditHistory<T> {
  return { current: state, past: [], future: [], group: undefined, at: 0 };
}

export function recordEdit<T>(
  history: EditHistory<T>,
  next: T,
  group: unknown,
  now: number,
): EditHistory<T> {
  if (JSON.stringify(next) === JSON.stringify(history.current)) return history;
  const newStep =
    history.past.length === 0 ||
    group !== history.group ||
    history.group === undefined ||
    now - history.at > GROUP_PAUSE_MS;
  const past = newStep
    ? [...history.past, history.current].slice(-HISTORY_LIMIT)
    : history.past;
  return { current: next, past, future: [], group, at: now };
}

export function undo<T>(history: EditHistory<T>): EditHistory<T> {
  const previous = history.past.at(-1);
  if (previous === undefined) return history;
  return {
    current: previous,
    past: history.past.slice(0, -1),
    future: [...history.future, history.current],
    group: undefined,
    at: history.at,
  };
}

export function redo<T>(history: EditHistory<T>): EditHistory<T> {
  const next = history.future.at(-1);
  if (next === undefined) return history;
  return {
    current: next,
    past: [...history.past, history.current],
    future: history.future.slice(0, -1),
    group: undefined,
    at: history.at,
  };
}
