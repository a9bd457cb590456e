import { hasNativeBridge, nativeBridge } from "./bridge";
import { answerDemoCommand } from "./demoCommands";

/** The object without its keys whose value is undefined, so optional parameters arrive as missing. */
export function withoutUndefined(args: Record<string, unknown>): Record<string, unknown> {
  const out: Record<string, unknown> = {};
  for (const [key, value] of Object.entries(args)) {
    if (value !== undefined) out[key] = value;
  }
  return out;
}

/** Calls a keyed native command (or a plug-in operation) with its argument object. */
export function invokeCommand<T = unknown>(command: string, args: Record<string, unknown> = {}): Promise<T> {
  if (!hasNativeBridge()) return answerDemoCommand(command, withoutUndefined(args)) as Promise<T>;
  return nativeBridge().invoke(command, withoutUndefined(args)) as Promise<T>;
}

/** Calls a raw-body command: the bytes travel unchanged, texts go in the headers. */
export function invokeRaw<T = unknown>(
  command: string,
  body: ArrayBuffer,
  headers: Record<string, string> = {},
): Promise<T> {
  if (!hasNativeBridge()) return answerDemoCommand(command, {}) as Promise<T>;
  return nativeBridge().invoke(command, body, headers) as Promise<T>;
}

/** Standard base64 (with "+", "/" and padding) of the text's UTF-8 bytes: how names travel in headers. */
export function base64Utf8(text: string): string {
  const bytes = new TextEncoder().encode(text);
  let binary = "";
  for (let i = 0; i < bytes.length; i += 0x8000) {
    binary += String.fromCharCode(...bytes.subarray(i, i + 0x8000));
  }
  return btoa(binary);
}
