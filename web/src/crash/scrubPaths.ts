/**
 * Removes home-folder names from every text of a crash report before it leaves the machine:
 * "/Users/<name>/" and "/home/<name>/" become "~/", "<drive>:\Users\<name>\" becomes "~\",
 * and the percent-encoded "%2FUsers%2F<name>%2F" and "%2Fhome%2F<name>%2F" become "~%2F".
 * A name may hold spaces ("John Smith") but neither starts nor ends with one, so a later path
 * in the same text is still found.
 */
const NAME_PART = "[^/\\s\"'`]+";
const SLASH_HOME = new RegExp(`/(?:Users|home)/${NAME_PART}(?: +${NAME_PART})*/`, "g");
const BACKSLASH_HOME = /[A-Za-z]:\\+Users\\+[^\\\n"'`]+\\+/g;
const ENCODED_HOME = /%2F(?:Users|home)%2F(?:(?!%2F)[^/\s"'`])+%2F/gi;

export function scrubText(text: string): string {
  return text
    .replace(SLASH_HOME, "~/")
    .replace(BACKSLASH_HOME, "~\\")
    .replace(ENCODED_HOME, (match: string) => `~${match.slice(-3)}`);
}

/** A copy of `value` with every string scrubbed; member names stay as they are. */
export function scrubPaths<T>(value: T): T {
  return scrub(value, new WeakMap()) as T;
}

function scrub(value: unknown, seen: WeakMap<object, unknown>): unknown {
  if (typeof value === "string") return scrubText(value);
  if (value === null || typeof value !== "object") return value;
  const done = seen.get(value);
  if (done !== undefined) return done;
  if (Array.isArray(value)) {
    const copy: unknown[] = [];
    seen.set(value, copy);
    for (const item of value) copy.push(scrub(item, seen));
    return copy;
  }
  const copy: Record<string, unknown> = {};
  seen.set(value, copy);
  for (const key of Object.keys(value)) copy[key] = scrub((value as Record<string, unknown>)[key], seen);
  return copy;
}
