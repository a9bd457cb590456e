// Adds the website's app-link entry to an app's Expo configuration, entitlements and Android
// manifest as text edits that keep each file's layout. Patchers never throw: they answer
// "done" when the entry is already there, the new text, or the reason the file was left alone.

export const ASSOCIATED_DOMAINS_KEY = "com.apple.developer.associated-domains";
export const LINK_PATH_PREFIX = "/open";

export type AppLinkFileKind =
  "manifest" | "entitlements" | "expo" | "expo-config";

export interface ScannedAppLinkFile {
  path: string;
  kind: AppLinkFileKind;
  content: string;
}

export type PlannedAppLinkChange =
  | { path: string; kind: AppLinkFileKind; status: "done" }
  | { path: string; kind: AppLinkFileKind; status: "add"; next: string }
  | { path: string; kind: AppLinkFileKind; status: "skip"; reason: string };

export const EXPO_CONFIG_SKIP =
  "This file is code. Add the lines from Set up yourself.";

const INVALID_JSON = "app.json is not valid JSON";
const NOT_OBJECTS = "The ios or android entry of app.json is not an object";
const BROKEN_DOMAINS = "The associated domains entry looks broken";
const NO_DICT = "No <dict> in the entitlements file";
const NO_MAIN = "No main activity in the manifest";
const NO_CLOSING = "The main activity has no closing tag";
/** Answers of the patchers that explain why a file stays as it is. */
const REASONS = new Set([
  INVALID_JSON,
  NOT_OBJECTS,
  BROKEN_DOMAINS,
  NO_DICT,
  NO_MAIN,
  NO_CLOSING,
]);

/** Blanks from the start of the line up to `position`, or "" when other text is there. */
export function indentAt(text: string, position: number): string {
  const start = text.lastIndexOf("\n", position - 1) + 1;
  const prefix = text.slice(start, position);
  return /^[ \t]*$/.test(prefix) ? prefix : "";
}

/** The leading blanks of the line holding `position`. */
function lineIndent(text: string, position: number): string {
  const start = text.lastIndexOf("\n", position - 1) + 1;
  return /^[ \t]*/.exec(text.slice(start))![0];
}

/** One level deeper than `indent`, in the file's own style. */
export function deeper(indent: string, text: string): string {
  if (indent.includes("\t") || /^\t/m.test(text)) return `${indent}\t`;
  const spaces = /^( +)</m.exec(text)?.[1]?.length;
  return indent + " ".repeat(spaces === undefined ? 2 : Math.min(spaces, 4));
}

// ---- Expo app.json ----

type Json = Record<string, unknown>;

const isObject = (value: unknown): value is Json =>
  typeof value === "object" && value !== null && !Array.isArray(value);

function expoConfig(doc: unknown): Json | null {
  if (!isObject(doc)) return null;
  return isObject(doc.expo) ? doc.expo : doc;
}

function intentFilter(host: string) {
  return {
    action: "VIEW",
    autoVerify: true,
    data: [{ scheme: "https", host, pathPrefix: LINK_PATH_PREFIX }],
    category: ["BROWSABLE", "DEFAULT"],
  };
}

function expoState(config: Json | null, host: string) {
  const ios = config && isObject(config.ios) ? config.ios : null;
  const android = config && isObject(config.android) ? config.android : null;
  const domains = ios?.associatedDomains;
  return {
    domain: Array.isArray(domains) && domains.includes(`applinks:${host}`),
    filter: JSON.stringify(android?.intentFilters ?? null).includes(
      `"host":${JSON.stringify(host)}`,
    ),
  };
}

function parseJson(text: string): { ok: true; value: unknown } | { ok: false } {
  try {
    return { ok: true, value: JSON.parse(text) };
  } catch {
    return { ok: false };
  }
}

function escapeRegExp(text: string): string {
  return text.replace(/[.*+?^${}()|[\]\\]/g, "\\$&");
}

/** Position of the bracket that opens `key`'s value at or after `from`, or -1. */
function openingOf(
  text: string,
  key: string,
  from: number,
  bracket: "{" | "[",
): number {
  const pattern = new RegExp(
    `"${escapeRegExp(key)}"[ \\t\\r\\n]*:[ \\t\\r\\n]*\\${bracket}`,
    "g",
  );
  pattern.lastIndex = Math.max(from, 0);
  const match = pattern.exec(text);
  return match ? match.index + match[0].length - 1 : -1;
}

function insertAtBracket(text: string, bracket: number, entry: string): string {
  const close = text[bracket] === "{" ? "}" : "]";
  const rest = text.slice(bracket + 1);
  const outer = lineIndent(text, bracket);
  const empty = new RegExp(`^[ \\t\\r\\n]*\\${close}`).exec(rest);
  if (empty) {
    const inner = deeper(outer, text);
    const after = rest.slice(empty[0].length);
    return `${text.slice(0, bracket + 1)}\n${inner}${entry}\n${outer}${close}${after}`;
  }
  const nextLine = /^[ \t]*\r?\n(?:[ \t]*\r?\n)*([ \t]*)/.exec(rest);
  const inner = nextLine ? nextLine[1]! : deeper(outer, text);
  const former = rest.replace(/^[ \t]+(?=\r?\n)/, "");
  return `${text.slice(0, bracket + 1)}\n${inner}${entry},${former}`;
}

function addByText(
  text: string,
  host: string,
  state: { domain: boolean; filter: boolean },
): string {
  const anchorOf = (t: string) => {
    const expo = openingOf(t, "expo", 0, "{");
    return expo >= 0 ? expo : t.indexOf("{");
  };
  const place = (
    t: string,
    parent: string,
    list: string,
    item: string,
  ): string => {
    const anchor = anchorOf(t);
    const object = openingOf(t, parent, anchor, "{");
    if (object >= 0) {
      const opening = openingOf(t, list, object, "[");
      if (opening >= 0) return insertAtBracket(t, opening, item);
      return insertAtBracket(t, object, `"${list}": [${item}]`);
    }
    return insertAtBracket(t, anchor, `"${parent}": { "${list}": [${item}] }`);
  };
  let next = text;
  if (!state.domain)
    next = place(
      next,
      "ios",
      "associatedDomains",
      JSON.stringify(`applinks:${host}`),
    );
  if (!state.filter) {
    const data = `{ "scheme": "https", "host": ${JSON.stringify(host)}, "pathPrefix": "${LINK_PATH_PREFIX}" }`;
    const filter = `{ "action": "VIEW", "autoVerify": true, "data": [${data}], "category": ["BROWSABLE", "DEFAULT"] }`;
    next = place(next, "android", "intentFilters", filter);
  }
  return next;
}

function jsonIndent(text: string): string | number {
  const indent = /^([ \t]+)"/m.exec(text)?.[1];
  if (!indent) return 2;
  return indent.includes("\t") ? "\t" : indent.length;
}

function addByStructure(doc: Json, text: string, host: string): string {
  const config = expoConfig(doc)!;
  const ios = isObject(config.ios) ? config.ios : (config.ios = {});
  const current = ios.associatedDomains;
  const domains: unknown[] = Array.isArray(current)
    ? current
    : typeof current === "string"
      ? [current]
      : [];
  ios.associatedDomains = domains;
  if (!domains.includes(`applinks:${host}`)) domains.push(`applinks:${host}`);
  const android = isObject(config.android)
    ? config.android
    : (config.android = {});
  const filters = Array.isArray(android.intentFilters)
    ? android.intentFilters
    : (android.intentFilters = []);
  if (!expoState(config, host).filter) filters.push(intentFilter(host));
  return (
    JSON.stringify(doc, null, jsonIndent(text)) +
    (text.endsWith("\n") ? "\n" : "")
  );
}

export function patchExpoAppJson(text: string, host: string): string {
  const parsed = parseJson(text);
  if (!parsed.ok) return INVALID_JSON;
  const config = expoConfig(parsed.value);
  if (!config) return INVALID_JSON;
  const state = expoState(config, host);
  if (state.domain && state.filter) return "done";

  const patched = addByText(text, host, state);
  const check = parseJson(patched);
  if (check.ok) {
    const after = expoState(expoConfig(check.value), host);
    if (after.domain && after.filter) return patched;
  }
  const ios = config.ios;
  const android = config.android;
  if (
    (ios !== undefined && !isObject(ios)) ||
    (android !== undefined && !isObject(android))
  ) {
    return NOT_OBJECTS;
  }
  return addByStructure(parsed.value as Json, text, host);
}

// ---- Entitlements ----

export function patchEntitlements(text: string, host: string): string {
  const entry = `<string>applinks:${host}</string>`;
  if (text.includes(entry)) return "done";
  const key = `<key>${ASSOCIATED_DOMAINS_KEY}</key>`;
  const keyAt = text.indexOf(key);
  if (keyAt >= 0) {
    const keyIndent = indentAt(text, keyAt);
    const afterKey = keyAt + key.length;
    const empty = /^\s*<array\s*\/>/.exec(text.slice(afterKey));
    if (empty) {
      const arrayAt = afterKey + empty[0].lastIndexOf("<array");
      const array = `<array>\n${deeper(keyIndent, text)}${entry}\n${keyIndent}</array>`;
      return (
        text.slice(0, arrayAt) + array + text.slice(afterKey + empty[0].length)
      );
    }
    const close = text.indexOf("</array>", afterKey);
    if (close < 0) return BROKEN_DOMAINS;
    const lineStart = text.lastIndexOf("\n", close - 1) + 1;
    if (/^[ \t]*$/.test(text.slice(lineStart, close))) {
      const line = `${deeper(text.slice(lineStart, close), text)}${entry}\n`;
      return text.slice(0, lineStart) + line + text.slice(lineStart);
    }
    const indent = lineIndent(text, close);
    return `${text.slice(0, close)}\n${deeper(indent, text)}${entry}\n${indent}${text.slice(close)}`;
  }

  const dictEnd = text.lastIndexOf("</dict>");
  if (dictEnd < 0) {
    const emptyDict = text.indexOf("<dict/>");
    if (emptyDict < 0) return NO_DICT;
    const indent = indentAt(text, emptyDict);
    const one = deeper(indent, text);
    const two = deeper(one, text);
    const dict = `<dict>\n${one}${key}\n${one}<array>\n${two}${entry}\n${one}</array>\n${indent}</dict>`;
    return (
      text.slice(0, emptyDict) + dict + text.slice(emptyDict + "<dict/>".length)
    );
  }
  const firstKey = text.indexOf("<key>");
  const dictIndent = lineIndent(text, dictEnd);
  const indent =
    firstKey >= 0 ? indentAt(text, firstKey) : deeper(dictIndent, text);
  const block = `${indent}${key}\n${indent}<array>\n${deeper(indent, text)}${entry}\n${indent}</array>\n`;
  const lineStart = text.lastIndexOf("\n", dictEnd - 1) + 1;
  if (/^[ \t]*$/.test(text.slice(lineStart, dictEnd))) {
    return text.slice(0, lineStart) + block + text.slice(lineStart);
  }
  return `${text.slice(0, dictEnd)}\n${block}${dictIndent}${text.slice(dictEnd)}`;
}

// ---- Android manifest ----

/** The intent filter that verifies the site's links for the app. */
export function intentFilterBlock(
  host: string,
  indent: string,
  inner: string,
): string {
  return [
    `${indent}<intent-filter android:autoVerify="true">`,
    `${inner}<action android:name="android.intent.action.VIEW" />`,
    `${inner}<category android:name="android.intent.category.DEFAULT" />`,
    `${inner}<category android:name="android.intent.category.BROWSABLE" />`,
    `${inner}<data android:scheme="https" android:host="${host}" android:pathPrefix="${LINK_PATH_PREFIX}" />`,
    `${indent}</intent-filter>`,
  ].join("\n");
}

export function patchAndroidManifest(text: string, host: string): string {
  if (text.includes(`android:host="${host}"`)) return "done";
  const main = text.indexOf("android.intent.action.MAIN");
  if (main < 0) return NO_MAIN;
  const close = text.indexOf("</activity>", main);
  if (close < 0) return NO_CLOSING;
  const filterAt = text.lastIndexOf("<intent-filter", main);
  const indent = filterAt >= 0 ? indentAt(text, filterAt) : "";
  const block = intentFilterBlock(host, indent, deeper(indent, text));
  const lineStart = text.lastIndexOf("\n", close - 1) + 1;
  if (/^[ \t]*$/.test(text.slice(lineStart, close))) {
    return `${text.slice(0, lineStart)}${block}\n${text.slice(lineStart)}`;
  }
  return `${text.slice(0, close)}\n${block}\n${text.slice(close)}`;
}

// ---- Planning ----

export function planAppLinkChange(
  file: ScannedAppLinkFile,
  host: string,
): PlannedAppLinkChange {
  const { path, kind, content } = file;
  if (kind === "expo-config")
    return { path, kind, status: "skip", reason: EXPO_CONFIG_SKIP };
  const result =
    kind === "expo"
      ? patchExpoAppJson(content, host)
      : kind === "entitlements"
        ? patchEntitlements(content, host)
        : patchAndroidManifest(content, host);
  if (result === "done") return { path, kind, status: "done" };
  const looksPatched =
    kind === "expo"
      ? result.trim().startsWith("{")
      : result.length > content.length;
  if (result !== content && looksPatched && !REASONS.has(result))
    return { path, kind, status: "add", next: result };
  return { path, kind, status: "skip", reason: result };
}
