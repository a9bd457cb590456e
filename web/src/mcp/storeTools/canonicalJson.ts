/** Orders texts by Unicode code point, as Python's sort does (UTF-16 order differs above U+FFFF). */
function byCodePoint(a: string, b: string): number {
  const left = [...a];
  const right = [...b];
  for (let i = 0; i < Math.min(left.length, right.length); i++) {
    const diff = left[i]!.codePointAt(0)! - right[i]!.codePointAt(0)!;
    if (diff !== 0) return diff;
  }
  return left.length - right.length;
}

/** Compact JSON with object keys sorted and undefined members left out. */
export function canonicalJson(value: unknown): string {
  return JSON.stringify(sortDeep(value));
}

function sortDeep(value: unknown): unknown {
  if (Array.isArray(value)) return value.map((v) => (v === undefined ? null : sortDeep(v)));
  if (value === null || typeof value !== "object") return value;
  const out: Record<string, unknown> = {};
  for (const key of Object.keys(value).sort(byCodePoint)) {
    const member = (value as Record<string, unknown>)[key];
    if (member !== undefined) out[key] = sortDeep(member);
  }
  return out;
}

/** Lower-case hexadecimal SHA-256 of a text's UTF-8 bytes. */
export async function sha256Hex(text: string): Promise<string> {
  const digest = await crypto.subtle.digest("SHA-256", new TextEncoder().encode(text));
  return [...new Uint8Array(digest)].map((b) => b.toString(16).padStart(2, "0")).join("");
}

/** The digest of a value's canonical JSON. */
export function contentDigest(value: unknown): Promise<string> {
  return sha256Hex(canonicalJson(value));
}

/** A store status without its read time, as prepared releases keep and compare it. */
export function withoutFetchedAt<T extends object>(status: T): Omit<T, "fetchedAt"> {
  const { fetchedAt: _ignored, ...rest } = status as T & { fetchedAt?: unknown };
  return rest;
}
