// The Google Play listing's checks, its new-listing default, the language state and the editor's
// guidance line. Lengths are counted in UTF-16 units, as the page's strings count them.
import type { PlayListingLocale, PlayListingRow } from "../../backend/storeRecords";
import { changedTexts, sentTexts, trimmedTexts } from "./sentTexts";
import { playLocaleName, toAppStoreLocale, toPlayLocale } from "./storeLocales";

export type PlayField = Exclude<keyof PlayListingLocale, "locale">;

export const PLAY_LIMITS = { title: 30, shortDescription: 80, fullDescription: 4000, releaseNotes: 500 } as const;

export const PLAY_FIELD_NAMES: Readonly<Record<keyof PlayListingLocale, string>> = {
  locale: "Locale",
  title: "Title",
  shortDescription: "Short description",
  fullDescription: "Full description",
  video: "YouTube video URL",
  releaseNotes: "Release notes",
};

export interface PlayListingIssue {
  field: keyof PlayListingLocale;
  message: string;
}

const HTTP_LINK = /^https?:\/\/\S+$/i;
const VIDEO_ID = /^[A-Za-z0-9_-]{11}$/;
const YOUTUBE_HOSTS = new Set(["youtube.com", "www.youtube.com", "m.youtube.com"]);

/** Whether the text is a link to one YouTube video, on the short-link host or the main web host. */
export function isYouTubeVideoLink(text: string): boolean {
  let url: URL;
  try {
    url = new URL(text);
  } catch {
    return false;
  }
  if (url.protocol !== "http:" && url.protocol !== "https:") return false;
  const host = url.hostname.toLowerCase();
  if (host === "youtu.be") return VIDEO_ID.test(url.pathname.slice(1));
  return YOUTUBE_HOSTS.has(host) && url.pathname === "/watch" && VIDEO_ID.test(url.searchParams.get("v") ?? "");
}

/** Every failing rule of a listing, in rule order; each field is checked trimmed. */
export function playListingIssues(listing: PlayListingLocale): PlayListingIssue[] {
  const t = (field: keyof PlayListingLocale) => listing[field].trim();
  const issues: PlayListingIssue[] = [];
  const check = (failed: boolean, field: keyof PlayListingLocale, message: string) => {
    if (failed) issues.push({ field, message });
  };
  check(t("locale").length < 1, "locale", "Locale is required");
  check(t("title").length < 2, "title", "Title must contain at least 2 characters");
  check(t("title").length > PLAY_LIMITS.title, "title", "Title can contain at most 30 characters");
  check(t("shortDescription").length < 1, "shortDescription", "Short description is required");
  check(t("shortDescription").length > PLAY_LIMITS.shortDescription, "shortDescription", "Short description can contain at most 80 characters");
  check(t("fullDescription").length < 10, "fullDescription", "Full description must contain at least 10 characters");
  check(t("fullDescription").length > PLAY_LIMITS.fullDescription, "fullDescription", "Full description can contain at most 4,000 characters");
  const video = t("video");
  check(video !== "" && !HTTP_LINK.test(video), "video", "Enter a valid HTTP or HTTPS URL");
  check(video !== "" && !isYouTubeVideoLink(video), "video", "Enter a YouTube video URL");
  check(t("releaseNotes").length > PLAY_LIMITS.releaseNotes, "releaseNotes", "Release notes can contain at most 500 characters");
  return issues;
}

/** The message a field shows: the last one reported for it. */
export function fieldMessage(issues: readonly PlayListingIssue[], field: keyof PlayListingLocale): string | undefined {
  return issues.filter((i) => i.field === field).at(-1)?.message;
}

/** Whether a draft may go to the backend: untrimmed texts within their maxima, an http(s) video or none. */
export function isSavablePlayDraft(listing: PlayListingLocale): boolean {
  return (
    listing.title.length <= PLAY_LIMITS.title &&
    listing.shortDescription.length <= PLAY_LIMITS.shortDescription &&
    listing.fullDescription.length <= PLAY_LIMITS.fullDescription &&
    listing.releaseNotes.length <= PLAY_LIMITS.releaseNotes &&
    (listing.video === "" || /^https?:\/\//i.test(listing.video))
  );
}

/** The listing a language starts with: the project's name as title, every other text empty. */
export function newPlayListing(locale: string, projectName: string): PlayListingLocale {
  return { locale, title: projectName.slice(0, PLAY_LIMITS.title), shortDescription: "", fullDescription: "", video: "", releaseNotes: "" };
}


/** The fields compared with the last pull; release notes are not. */
export const COMPARED_FIELDS: readonly PlayField[] = ["title", "shortDescription", "fullDescription", "video"];
/** The fields translated into other languages, in order; the video link never is. */
export const TRANSLATED_FIELDS: readonly PlayField[] = ["title", "shortDescription", "fullDescription", "releaseNotes"];

export function changedFields(local: PlayListingLocale, pulled: PlayListingLocale | undefined): PlayField[] {
  return pulled ? COMPARED_FIELDS.filter((f) => local[f] !== pulled[f]) : [];
}

/** The project's language list once a Google Play language is added to it. */
export function withAddedLocale(codes: readonly string[], added: string): string[] {
  const out: string[] = [];
  for (const code of [...codes, added]) {
    const kept = toAppStoreLocale(code) ?? toPlayLocale(code) ?? code;
    if (!out.includes(kept)) out.push(kept);
  }
  return out;
}

export type StatusTone = "green" | "amber" | "red";

/** The state beside a language in the sidebar: the first condition that holds. */
export function playLocaleStatus(row: PlayListingRow | undefined, listing: PlayListingLocale, unsaved: boolean): { label: string; tone: StatusTone } {
  if ((row?.conflictFields.length ?? 0) > 0) return { label: "Conflict", tone: "red" };
  if (playListingIssues(listing).length > 0) return { label: "Needs fixing", tone: "red" };
  if (unsaved) return { label: "Saving", tone: "amber" };
  return { label: "Saved", tone: "green" };
}

/** The next step the editor suggests, or null while the rows load or nothing is left to do. */
export function playGuidance(args: {
  rows: readonly PlayListingRow[] | undefined;
  credentialSelected: boolean;
  failing: readonly string[];
  active: string;
}): string | null {
  const { rows, credentialSelected, failing, active } = args;
  if (!rows) return null;
  if (!credentialSelected) return "Next: connect this project to Google Play.";
  if (!rows.some((r) => r.remoteFingerprint)) return "Next: click Refresh to load the listing from Google Play.";
  if (rows.some((r) => r.conflictFields.length > 0)) return "Resolve the conflicts below before publishing.";
  if (failing.length === 0) return null;
  if (failing.includes(active)) return "Next: fix the red fields below.";
  return `${failing.map(playLocaleName).join(", ")} will be left out until their red fields are filled in.`;
}

export const GENERATE_LIMITS_ERROR = "AI returned text outside Google Play limits. Nothing was changed. Please generate again.";

export interface GeneratedPlayCopy {
  title: string;
  shortDescription: string;
  fullDescription: string;
}

/** The AI answer's texts when they are within Google Play's limits, else null. */
export function generatedPlayCopy(answer: unknown): GeneratedPlayCopy | null {
  if (!answer || typeof answer !== "object") return null;
  const a = answer as Record<string, unknown>;
  const within = (v: unknown, min: number, max: number) => typeof v === "string" && v.length >= min && v.length <= max;
  const headlines = a.screenshotHeadlines;
  const ok =
    within(a.locale, 2, Infinity) &&
    within(a.title, 2, 30) &&
    within(a.shortDescription, 2, 80) &&
    within(a.fullDescription, 10, 4000) &&
    Array.isArray(headlines) &&
    headlines.length >= 1 &&
    headlines.length <= 10 &&
    headlines.every((h) => within(h, 2, 80));
  return ok ? { title: a.title as string, shortDescription: a.shortDescription as string, fullDescription: a.fullDescription as string } : null;
}

/** The texts a publish plan compares with Google Play's, in the plan's order. */
export const PUBLISHED_FIELDS: readonly PlayField[] = ["title", "shortDescription", "fullDescription", "video", "releaseNotes"];

const trimmedPlayListing = (listing: PlayListingLocale): PlayListingLocale => trimmedTexts({ ...listing, locale: listing.locale.trim() }, PUBLISHED_FIELDS);

/** The listing as it is published: every text trimmed, an unchanged one as Google Play holds it. */
export const publishedPlayListing = (listing: PlayListingLocale, pulled?: PlayListingLocale): PlayListingLocale =>
  sentTexts(trimmedPlayListing(listing), pulled, PUBLISHED_FIELDS);

/** The texts a publish would change, as the plan will find them. */
export const publishedChanges = (listing: PlayListingLocale, pulled: PlayListingLocale | undefined): PlayField[] =>
  changedTexts(trimmedPlayListing(listing), pulled, PUBLISHED_FIELDS);
