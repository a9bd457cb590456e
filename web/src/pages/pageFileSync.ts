// Keeping a hosted document as a Markdown file in the app's code folder: the explanatory header,
// the content hash, the sync state between page and file, and the guarded automatic push.
import { AppIdentity } from "../store/identity";

export const PRODUCT_WORD = AppIdentity.name;

export function composeHeader(
  kindLabel: string,
  projectName: string,
  known: readonly string[],
): string {
  const answered =
    known.length > 0 ? known.map((name) => `[${name}]`).join(", ") : "none yet";
  return [
    `<!-- ${PRODUCT_WORD} page file: ${kindLabel} for ${projectName}.`,
    "",
    `This file is edited in two places, here and in ${PRODUCT_WORD}, and the two are kept in step.`,
    "Write the whole document as plain Markdown; this comment is removed automatically.",
    "",
    `Square-bracket values are blanks ${PRODUCT_WORD} fills in when the page is published.`,
    "Keep them exactly as they are. Never replace one with a real name, address or email.",
    "When a value you need has no blank yet, write a new one instead of inventing the value:",
    "",
    "- UPPERCASE letters, digits and single spaces inside square brackets",
    "- start with YOUR for anything the developer owns: [YOUR COMPANY LEGAL NAME]",
    "- the same wording every time the same value appears",
    "- never inside a link target, a heading or a code block",
    "",
    `Blanks this project already answers: ${answered}`,
    "-->",
  ].join("\n");
}

function headerLength(text: string): number {
  const start = new RegExp(`^\\s*<!--\\s*${PRODUCT_WORD}`).exec(text);
  if (!start) return 0;
  const end = text.indexOf("-->", start[0].length);
  if (end < 0) return 0;
  const after = /^[ \t]*(?:\r?\n)?/.exec(text.slice(end + 3))![0];
  return end + 3 + after.length;
}

export function hasHeader(text: string): boolean {
  return headerLength(text) > 0;
}

export function stripHeader(text: string): string {
  return text.slice(headerLength(text));
}

/** The header, a line break, then the document without any header of its own. */
export function composeFile(header: string, markdown: string): string {
  return `${header}\n${stripHeader(markdown)}`;
}

/** cyrb53 with seed 0, both 32-bit lanes kept: h2 then h1 as 16 hexadecimal digits. */
export function cyrb53Hex(text: string): string {
  let h1 = 0xdeadbeef;
  let h2 = 0x41c6ce57;
  for (let i = 0; i < text.length; i++) {
    const c = text.charCodeAt(i);
    h1 = Math.imul(h1 ^ c, 2654435761);
    h2 = Math.imul(h2 ^ c, 1597334677);
  }
  h1 =
    Math.imul(h1 ^ (h1 >>> 16), 2246822507) ^
    Math.imul(h2 ^ (h2 >>> 13), 3266489909);
  h2 =
    Math.imul(h2 ^ (h2 >>> 16), 2246822507) ^
    Math.imul(h1 ^ (h1 >>> 13), 3266489909);
  const hex = (n: number) => (n >>> 0).toString(16).padStart(8, "0");
  return hex(h2) + hex(h1);
}

/** Hash of a document, blind to CRLF line ends and trailing white space. */
export function contentHash(text: string): string {
  return cyrb53Hex(text.replace(/\r\n/g, "\n").replace(/\s+$/, ""));
}

export type SyncState =
  "unlinked" | "missing" | "synced" | "conflict" | "file-ahead" | "page-ahead";

export const SYNC_LABELS: Readonly<Record<SyncState, string>> = {
  unlinked: "Not linked",
  missing: "No file yet",
  synced: "In sync",
  conflict: "Changed in both",
  "file-ahead": "File changed",
  "page-ahead": "Page changed",
};

export function syncState(input: {
  filePath: string | undefined;
  /** The file's text without its header; null when the file does not exist. */
  fileSide: string | null;
  page: string;
  syncedHash: string | undefined;
}): SyncState {
  if (!input.filePath) return "unlinked";
  if (input.fileSide === null) return "missing";
  const file = contentHash(input.fileSide);
  const page = contentHash(input.page);
  if (file === page) return "synced";
  if (!input.syncedHash) return "conflict";
  const fileChanged = file !== input.syncedHash;
  const pageChanged = page !== input.syncedHash;
  if (fileChanged && pageChanged) return "conflict";
  return fileChanged ? "file-ahead" : "page-ahead";
}

/** A linked path as stored: trimmed, "/" separators, no leading "./" or "/". */
export function normaliseLinkPath(path: string): string {
  return path
    .trim()
    .replace(/\\/g, "/")
    .replace(/^\.\//, "")
    .replace(/^\//, "");
}

export function createdFileContent(markdown: string, title: string): string {
  return markdown.trim() ? markdown : `# ${title}\n`;
}

export interface FileAccess {
  /** The file's whole text, or null when it does not exist. */
  read: () => Promise<string | null>;
  write: (text: string) => Promise<void>;
}

export type GuardedPush =
  { written: true } | { written: false; fileSide: string | null };

/**
 * Writes the composed file only when the file still holds what the last read saw (by hash of
 * the stripped text, or still missing); otherwise answers the new file side and writes nothing,
 * so an edit made to the file since the last read is never overwritten unseen.
 */
export async function pushIfFileUnchanged(
  access: FileAccess,
  seenFileSide: string | null,
  composed: string,
): Promise<GuardedPush> {
  const now = await access.read();
  const fileSide = now === null ? null : stripHeader(now);
  const same =
    fileSide === null || seenFileSide === null
      ? fileSide === seenFileSide
      : contentHash(fileSide) === contentHash(seenFileSide);
  if (!same) return { written: false, fileSide };
  await access.write(composed);
  return { written: true };
}

/** Puts the header on a linked file that has none; the document itself stays as it is. */
export async function addMissingHeader(
  access: FileAccess,
  header: string,
): Promise<boolean> {
  const text = await access.read();
  if (text === null || hasHeader(text)) return false;
  await access.write(composeFile(header, text));
  return true;
}
