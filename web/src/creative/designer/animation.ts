// Animation editing in the designer: the clock, keyframes added at a moment, the artboard's
// length and layer depth, and moves on the canvas turned into rest boxes or keyframes.
import { FRAME_RATE, recordKeyframe, storedBoxFromShown } from "../motion";
import type { Artboard, Element, Keyframe, Transform } from "../../shared/design/schema";

export const SAME_MOMENT = 0.02;
export const roundToFrame = (t: number) => Math.round(t * FRAME_RATE) / FRAME_RATE;

export interface ClockState {
  surfaceId: string;
  duration: number;
  time: number;
  playing: boolean;
}

export class AnimationClock {
  state: ClockState | null = null;
  private readonly listeners = new Set<() => void>();

  subscribe(listener: () => void): () => void {
    this.listeners.add(listener);
    return () => this.listeners.delete(listener);
  }

  private set(state: ClockState | null): void {
    this.state = state;
    for (const listener of this.listeners) listener();
  }

  seek(surfaceId: string, duration: number, t: number): void {
    this.set({ surfaceId, duration, time: Math.min(duration, Math.max(0, t)), playing: false });
  }

  play(surfaceId: string, duration: number): void {
    const same = this.state?.surfaceId === surfaceId && this.state.time < duration;
    this.set({ surfaceId, duration, time: same ? this.state!.time : 0, playing: true });
  }

  pause(): void {
    if (this.state) this.set({ ...this.state, playing: false });
  }

  stop(): void {
    this.set(null);
  }

  /** Moves playback on by `elapsed` seconds, looping at the end. */
  tick(elapsed: number): void {
    const s = this.state;
    if (!s?.playing) return;
    const time = s.time + elapsed;
    this.set({ ...s, time: time >= s.duration ? 0 : time });
  }
}

/** Adds a key at the clock time (rounded to a frame), replacing keys within 0.02 s; answers its index too. */
export function addKeyAt<K extends { t: number }>(keys: readonly K[], time: number, make: (t: number) => K, restFirst: boolean): { keys: K[]; index: number } {
  const t = roundToFrame(time);
  const others = keys.filter((k) => Math.abs(k.t - t) > SAME_MOMENT);
  const rest = restFirst && others.length === 0 && t > SAME_MOMENT ? [make(0)] : [];
  const added = make(t);
  const sorted = [...rest, ...others, added].sort((a, b) => a.t - b.t);
  return { keys: sorted, index: sorted.indexOf(added) };
}

/** A keyframe at the clock's moment, replacing one within 0.02 s; a rest key at 0 comes first when needed. */
export function addKeyframeAt(keyframes: readonly Keyframe[], time: number): Keyframe[] {
  return addKeyAt(keyframes, time, (t) => ({ t }), true).keys;
}

/** The artboard's length from the field: 1 .. 30 s, the other motion settings kept. */
export function withLength(artboard: Artboard, seconds: number): Artboard {
  const duration = Math.min(30, Math.max(1, seconds));
  return { ...artboard, motion: { ...artboard.motion, duration }, revision: artboard.revision + 1 };
}

/** A depth within 0.001 of 1 is no depth at all. */
export function withDepth(element: Element, depth: number): Element {
  const { depth: _old, ...rest } = element;
  void _old;
  return Math.abs(depth - 1) <= 0.001 ? (rest as Element) : { ...element, depth };
}

/** A box the canvas reports for a layer of a surface. */
export interface SurfaceMove {
  surfaceId: string;
  elementId: string;
  transform: Transform;
}

/**
 * The moves of one gesture while the clock stands paused at `time` on an animated artboard. With
 * Record on, the artboard's layers that have keyframes (or every one of its layers past the first
 * moment) get a keyframe there, as one artboard change, and the gesture's other moves are dropped.
 * Otherwise each box on the artboard is the pose seen at that time and becomes the rest box that
 * shows there, and every move goes on to be stored as usual.
 */
export function poseMoves<M extends SurfaceMove>(artboard: Artboard, moves: readonly M[], time: number, record: boolean): { keyframed: Artboard } | { moves: M[] } {
  const mine = new Map(moves.filter((m) => m.surfaceId === artboard.id).map((m) => [m.elementId, m.transform]));
  const qualifies = (e: Element) => mine.has(e.id) && ((e.animation?.keyframes?.length ?? 0) > 0 || time > SAME_MOMENT);
  if (record && artboard.elements.some(qualifies)) {
    const elements = artboard.elements.map((e) => (qualifies(e) ? { ...e, animation: recordKeyframe(e, artboard, time, mine.get(e.id)!) } : e));
    return { keyframed: { ...artboard, elements, revision: artboard.revision + 1 } };
  }
  const byId = new Map(artboard.elements.map((e) => [e.id, e]));
  return {
    moves: moves.map((m) => {
      const element = m.surfaceId === artboard.id ? byId.get(m.elementId) : undefined;
      return element ? { ...m, transform: storedBoxFromShown(element, artboard, time, m.transform) } : m;
    }),
  };
}
