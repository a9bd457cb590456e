import type { z } from "zod";

const MAX_PASSES = 4;

/**
 * Validates agents' arguments, first repairing numbers, booleans, lists and objects that
 * arrived as strings. Works on a copy; the caller's object is never changed.
 */
export function lenientParse<S extends z.ZodType>(schema: S, input: unknown): z.ZodSafeParseResult<z.output<S>> {
  let current = input;
  let copied = false;
  for (let pass = 0; pass < MAX_PASSES; pass++) {
    const result = schema.safeParse(current);
    if (result.success) return result;
    let replaced = false;
    for (const issue of result.error.issues) {
      if (issue.code !== "invalid_type" || issue.path.length === 0) continue;
      const value = valueAt(current, issue.path);
      if (typeof value !== "string") continue;
      const repaired = repair(value.trim(), issue.expected);
      if (repaired === undefined) continue;
      if (!copied) {
        current = structuredClone(current);
        copied = true;
      }
      setAt(current, issue.path, repaired);
      replaced = true;
    }
    if (!replaced) break;
  }
  return schema.safeParse(current);
}

function repair(text: string, expected: string): unknown {
  if (expected === "number" || expected === "int") {
    const number = Number(text);
    return text !== "" && Number.isFinite(number) ? number : undefined;
  }
  if (expected === "boolean") return text === "true" ? true : text === "false" ? false : undefined;
  if (expected === "array" || expected === "object" || expected === "record" || expected === "map") {
    try {
      return JSON.parse(text) as unknown;
    } catch {
      return undefined;
    }
  }
  return undefined;
}

function valueAt(root: unknown, path: readonly PropertyKey[]): unknown {
  let node = root;
  for (const key of path) {
    if (node === null || typeof node !== "object" || !Object.prototype.hasOwnProperty.call(node, key)) return undefined;
    node = (node as Record<PropertyKey, unknown>)[key];
  }
  return node;
}

function setAt(root: unknown, path: readonly PropertyKey[], value: unknown): void {
  const parent = valueAt(root, path.slice(0, -1)) as Record<PropertyKey, unknown>;
  Object.defineProperty(parent, path[path.length - 1]!, { value, writable: true, enumerable: true, configurable: true });
}
