import { vi } from "vitest";
import type { TalvoyBridge } from "../native/bridge";

export type Answer = (payload: unknown) => unknown;

/**
 * A stand-in for the shell's bridge: commands answer through `answers` (unknown ones answer
 * null), events are delivered by name with `emit`.
 */
export function installFakeBridge(answers: Record<string, Answer> = {}) {
  const callbacks = new Map<number, (m: unknown) => void>();
  const listeners = new Map<number, { event: string; handler: number; target: unknown }>();
  let nextCallback = 0;
  let nextEvent = 100;
  const invoke = vi.fn(async (command: string, payload?: unknown, _headers?: Record<string, string>): Promise<unknown> => {
    if (command === "plugin:event|listen") {
      const p = payload as { event: string; handler: number; target: unknown };
      listeners.set(++nextEvent, p);
      return nextEvent;
    }
    if (command === "plugin:event|unlisten") {
      listeners.delete((payload as { eventId: number }).eventId);
      return null;
    }
    const answer = answers[command];
    return answer ? answer(payload) : null;
  });
  const bridge: TalvoyBridge = {
    invoke,
    registerCallback: (handler) => {
      callbacks.set(++nextCallback, handler);
      return nextCallback;
    },
    unregisterCallback: (id) => void callbacks.delete(id),
  };
  window.__TALVOY_BRIDGE__ = bridge;
  return {
    invoke,
    answers,
    /** Delivers a native event to every page listener of that name. */
    emit(event: string, payload: unknown = null) {
      for (const [id, l] of listeners) if (l.event === event) callbacks.get(l.handler)?.({ event, id, payload });
    },
    listening: (event: string) => [...listeners.values()].filter((l) => l.event === event),
    calls: (command: string) => invoke.mock.calls.filter((c) => c[0] === command).map((c) => c[1]),
    remove: () => delete window.__TALVOY_BRIDGE__,
  };
}
