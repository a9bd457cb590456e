const CODE_PREFIX = /^([A-Z][A-Z_]{3,})(?::|$)/;
const CODE_FORM = /^([A-Z][A-Z_]{3,})(?::\s*([\s\S]*))?$/;
const UNCAUGHT = /Uncaught \S*Error: ([\s\S]*?)(?=\s+at \S+ \(|\s+Called by client|$)/;
const CLIENT_TAG = /\[CONVEX [^\]]*\]/;
const ASC_400 = /^(?:Error: )?App Store Connect 400\b/;

/** The record's own entry for a key, never one it inherits ("toString", "constructor"). */
function own<V>(record: Record<string, V>, key: string): V | undefined {
  return Object.hasOwn(record, key) ? record[key] : undefined;
}

const INPUT_TOO_LARGE: Record<string, string> = {
  projectName: "The name is too long.",
  manualContext: "The summary is too long. Shorten it and try again.",
  files: "Too many files selected. Pick fewer files.",
  partials: "Too many files selected. Pick fewer files.",
  locales: "Too many languages at once. Pick fewer.",
  texts: "Too many screenshot texts at once.",
};

const CODE_MESSAGES: Record<string, (detail: string) => string> = {
  RATE_LIMITED: (detail) => `Too many requests. Try again in ${formatWait(detail === "" ? NaN : Number(detail))}.`,
  INVALID_UPLOAD_SIZE: () => "This file is empty or too large.",
  UPLOAD_NOT_VERIFIED: () => "The upload did not finish. Try again.",
  UPLOAD_SIZE_MISMATCH: () => "The upload was incomplete. Try again.",
  UPLOAD_TYPE_MISMATCH: () => "This file must be a PNG image.",
  LEGACY_STORAGE_UNSUPPORTED: () => "This file is outdated. Upload it again.",
  UNSUPPORTED_FILE_TYPE: (detail) =>
    /image/i.test(detail) ? "Only images can be used here." : "This file type is not supported.",
  UPLOAD_FORBIDDEN: () => "This image cannot be used here.",
  AI_UPLOAD_TOO_LARGE: (detail) => {
    const size = formatLimit(detail === "" ? NaN : Number(detail));
    return size ? `This image is too large. The limit is ${size}.` : "This image is too large.";
  },
  INPUT_TOO_LARGE: (detail) => own(INPUT_TOO_LARGE, detail) ?? "This is too long. Shorten it and try again.",
  ABORT_CREATE_NOT_ALLOWED: () => "This project can no longer be undone. Delete it instead.",
  WORKSPACE_HAS_MEMBERS: () => "Remove the other members of your workspace first.",
};

const TEXT_MESSAGES: Record<string, string> = {
  Unauthenticated: "Your session ended. Sign in again.",
  "User profile is not initialized": "Your session ended. Sign in again.",
  Forbidden: "You do not have access to this.",
};

function rawText(failure: unknown): string {
  if (failure instanceof Error) return failure.message;
  if (typeof failure === "string") return failure;
  if (typeof failure === "object" && failure !== null && typeof (failure as { message?: unknown }).message === "string") {
    return (failure as { message: string }).message;
  }
  try {
    return String(failure);
  } catch {
    return "Something went wrong. Try again.";
  }
}

/** The text of any failure: a backend error's data, a thrown backend message, or the plain text. */
export function failureText(failure: unknown): string {
  if (typeof failure === "object" && failure !== null) {
    const data = (failure as { data?: unknown }).data;
    if (typeof data === "string") return data;
  }
  const text = rawText(failure);
  const uncaught = UNCAUGHT.exec(text);
  if (uncaught) return (uncaught[1] ?? "").trim();
  if (CLIENT_TAG.test(text)) return "Something went wrong. Try again.";
  return text.trim();
}

/** The upper-case code that leads a failure's text ("REMOTE_CHANGED"), or null. */
export function failureCode(failure: unknown): string | null {
  return CODE_PREFIX.exec(failureText(failure))?.[1] ?? null;
}

/** The sentence to show the user for a failure. */
export function failureMessage(failure: unknown): string {
  const text = failureText(failure);
  const coded = CODE_FORM.exec(text);
  if (coded) {
    const message = own(CODE_MESSAGES, coded[1]!);
    if (message) return message((coded[2] ?? "").trim());
  }
  const whole = own(TEXT_MESSAGES, text);
  if (whole !== undefined) return whole;
  if (ASC_400.test(text)) return "App Store Connect could not load this. Try again later.";
  return text;
}

/** A waiting time in milliseconds as "2 sec", "2 min", "1 h" or "a moment". */
export function formatWait(ms: number): string {
  if (!Number.isFinite(ms) || ms <= 0) return "a moment";
  if (ms < 60_000) return `${Math.ceil(ms / 1000)} sec`;
  if (ms < 3_600_000) return `${Math.ceil(ms / 60_000)} min`;
  return `${Math.ceil(ms / 3_600_000)} h`;
}

function formatLimit(bytes: number): string | null {
  if (!Number.isFinite(bytes) || bytes <= 0) return null;
  if (bytes >= 1_048_576) return `${Math.round(bytes / 1_048_576)} MB`;
  return `${Math.round(bytes / 1024)} KB`;
}

/** A size in bytes as "1.5 GB", "3 MB" or "1 KB". */
export function formatBytes(bytes: number): string {
  if (bytes >= 1024 ** 3) return `${(bytes / 1024 ** 3).toFixed(1).replace(/\.0$/, "")} GB`;
  if (bytes >= 1_048_576) return `${Math.round(bytes / 1_048_576)} MB`;
  return `${Number.isFinite(bytes) ? Math.max(0, Math.round(bytes / 1024)) : 0} KB`;
}
