import { hasNativeBridge, nativeBridge } from "./bridge";
import { invokeCommand } from "./invoke";

/** What every event handler receives. */
export interface NativeEvent<T = unknown> {
  event: string;
  id: number;
  payload: T;
}

export type UnlistenFn = () => void;

export type EventTarget = { kind: "Any" } | { kind: "AnyLabel"; label: string };

function targetFor(label?: string): EventTarget {
  return label === undefined ? { kind: "Any" } : { kind: "AnyLabel", label };
}

/**
 * Listens to a native event. Resolves to a function that drops the handler and tells the shell.
 * Outside the application there are no native events: the handler is never called.
 */
export async function listen<T = unknown>(
  event: string,
  handler: (message: NativeEvent<T>) => void,
  options: { target?: string } = {},
): Promise<UnlistenFn> {
  if (!hasNativeBridge()) return () => {};
  const bridge = nativeBridge();
  const callbackId = bridge.registerCallback((message) => handler(message as NativeEvent<T>));
  let eventId: number;
  try {
    eventId = await invokeCommand<number>("plugin:event|listen", {
      event,
      target: targetFor(options.target),
      handler: callbackId,
    });
  } catch (error) {
    bridge.unregisterCallback(callbackId);
    throw error;
  }
  let done = false;
  return () => {
    if (done) return;
    done = true;
    bridge.unregisterCallback(callbackId);
    // Once the page has left the application there is no shell left to tell.
    if (!hasNativeBridge()) return;
    void invokeCommand("plugin:event|unlisten", { event, eventId }).catch(() => {});
  };
}

/** Listens for the first delivery only. */
export async function once<T = unknown>(
  event: string,
  handler: (message: NativeEvent<T>) => void,
  options: { target?: string } = {},
): Promise<UnlistenFn> {
  let unlisten: UnlistenFn | null = null;
  let fired = false;
  unlisten = await listen<T>(
    event,
    (message) => {
      if (fired) return;
      fired = true;
      unlisten?.();
      handler(message);
    },
    options,
  );
  if (fired) unlisten();
  return unlisten;
}

export async function emit(event: string, payload?: unknown): Promise<void> {
  if (!hasNativeBridge()) return;
  await invokeCommand("plugin:event|emit", { event, payload });
}

export async function emitTo(target: string, event: string, payload?: unknown): Promise<void> {
  if (!hasNativeBridge()) return;
  await invokeCommand("plugin:event|emit_to", { target: targetFor(target), event, payload });
}
