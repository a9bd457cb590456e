/**
 * The internal bridge that the desktop shell installs on `window` at document start, before
 * any page script runs. It is the only way the page reaches the native side.
 *
 *   window.__TALVOY_BRIDGE__ = {
 *     invoke(command, payload, headers?)   -> Promise<result>
 *     registerCallback(handler)            -> number
 *     unregisterCallback(id)               -> void
 *   }
 *
 * invoke: `command` is a native command name ("list_jobs") or a plug-in operation
 * ("plugin:<plugin>|<operation>", e.g. "plugin:event|listen"). `payload` is a JSON object
 * (an empty object when there are no arguments) or an ArrayBuffer whose bytes are sent
 * unchanged as a raw body, together with `headers` (string values; names or paths travel as
 * standard base64 of their UTF-8 bytes). The promise resolves with the decoded JSON result
 * (null for "nothing") or an ArrayBuffer for a raw-bytes answer, and rejects with the
 * failure text, a string, unchanged.
 *
 * registerCallback: keeps `handler` under a new positive integer id, which the page passes to
 * plug-in operations such as "plugin:event|listen" ({event, target, handler: id}). The shell
 * delivers an event by calling the handler with {event, id, payload}.
 * unregisterCallback: forgets the handler; later deliveries to that id are dropped.
 *
 * docs/architecture.md ("Bridge") holds the contract the native side implements.
 */
export interface TalvoyBridge {
  invoke(command: string, payload: unknown, headers?: Record<string, string>): Promise<unknown>;
  registerCallback(handler: (message: unknown) => void): number;
  unregisterCallback(id: number): void;
}

declare global {
  interface Window {
    __TALVOY_BRIDGE__?: TalvoyBridge;
  }
}

/** True inside the desktop application: the shell's bridge object is present. */
export function hasNativeBridge(): boolean {
  return typeof window !== "undefined" && window.__TALVOY_BRIDGE__ != null;
}

/** The shell's bridge; fails when the page runs outside the application. */
export function nativeBridge(): TalvoyBridge {
  const bridge = typeof window !== "undefined" ? window.__TALVOY_BRIDGE__ : undefined;
  if (!bridge) throw new Error("The desktop application is not available");
  return bridge;
}
