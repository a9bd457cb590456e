// Checks of the hosted website's settings: links, video addresses, app fingerprints and the
// fields' errors, and the settings record as it is saved.
import type { SiteSettings } from "./siteRecords";

function parseUrl(text: string): URL | null {
  try {
    return new URL(text);
  } catch {
    return null;
  }
}

const YOUTUBE_ID = /^[A-Za-z0-9_-]{11}$/;
const YOUTUBE_HOSTS = new Set([
  "youtube.com",
  "www.youtube.com",
  "m.youtube.com",
]);

function youtubeId(url: URL): string | null {
  if (url.hostname === "youtu.be") return url.pathname.slice(1);
  if (!YOUTUBE_HOSTS.has(url.hostname)) return null;
  if (url.pathname === "/watch") return url.searchParams.get("v");
  const match = /^\/(?:shorts|embed)\/([^/]*)$/.exec(url.pathname);
  return match?.[1] ?? null;
}

/** The embeddable player address of a YouTube or Vimeo link, or null for any other link. */
export function videoEmbedUrl(link: string): string | null {
  const url = parseUrl(link.trim());
  if (!url || url.protocol !== "https:") return null;
  const id = youtubeId(url);
  if (id !== null)
    return YOUTUBE_ID.test(id)
      ? `https://www.youtube-nocookie.com/embed/${id}`
      : null;
  if (url.hostname === "vimeo.com" || url.hostname === "www.vimeo.com") {
    const match = /^\/(\d+)$/.exec(url.pathname);
    return match ? `https://player.vimeo.com/video/${match[1]}` : null;
  }
  return null;
}

const LINK_SCHEMES = new Set(["https:", "http:", "mailto:", "tel:"]);

/** A header link may point to a web page, an email address or a phone number. */
export function isValidHeaderLink(link: string): boolean {
  const url = parseUrl(link.trim());
  return url !== null && LINK_SCHEMES.has(url.protocol);
}

export function normalizeFingerprint(text: string): string {
  const hex = text.replace(/[^0-9a-fA-F]/g, "").toUpperCase();
  if (hex.length === 64) return hex.match(/../g)!.join(":");
  return text.trim().toUpperCase();
}

const FINGERPRINT = /^[0-9A-F]{2}(?::[0-9A-F]{2}){31}$/;

export function isValidFingerprint(text: string): boolean {
  return FINGERPRINT.test(text);
}

export type SiteFieldKey =
  | "header"
  | "video"
  | "appStoreUrl"
  | "playStoreUrl"
  | "appleTeamId"
  | "iosBundleId"
  | "androidPackage"
  | "androidFingerprints";

export type SiteFieldErrors = Partial<Record<SiteFieldKey, string>>;

function storeLinkError(value: string | undefined): string | undefined {
  const text = value?.trim() ?? "";
  if (text === "") return undefined;
  const url = parseUrl(text);
  if (!url) return "Not a valid link";
  return url.protocol === "https:" ? undefined : "Starts with https://";
}

/** Field messages; while any exists the settings are neither saved nor published. */
export function validateSiteSettings(settings: SiteSettings): SiteFieldErrors {
  const errors: SiteFieldErrors = {};
  const customLinks = (settings.header?.links ?? []).filter(
    (link) => link.type === "custom",
  );
  if (customLinks.some((link) => !isValidHeaderLink(link.url))) {
    errors.header = "Enter a web, email or phone link.";
  }
  if (
    settings.sections.some(
      (s) => s.videoUrl?.trim() && videoEmbedUrl(s.videoUrl) === null,
    )
  ) {
    errors.video = "Use a YouTube or Vimeo link.";
  }
  const appStore = storeLinkError(settings.links.appStoreUrl);
  if (appStore) errors.appStoreUrl = appStore;
  const playStore = storeLinkError(settings.links.playStoreUrl);
  if (playStore) errors.playStoreUrl = playStore;

  const { appleTeamId, iosBundleId, androidPackage, androidFingerprints } =
    settings.appLinks;
  const teamId = appleTeamId?.trim() ?? "";
  if (teamId && !/^[A-Z0-9]{10}$/.test(teamId))
    errors.appleTeamId = "10 letters or digits";
  const bundleId = iosBundleId?.trim() ?? "";
  if (bundleId && !/^[A-Za-z0-9.-]{1,155}$/.test(bundleId)) {
    errors.iosBundleId = "Not a valid bundle ID";
  }
  const packageName = androidPackage?.trim() ?? "";
  if (
    packageName &&
    !/^[A-Za-z][A-Za-z0-9_]*(?:\.[A-Za-z][A-Za-z0-9_]*)+$/.test(packageName)
  ) {
    errors.androidPackage = "Not a valid package name";
  }
  const badFingerprint = (androidFingerprints ?? []).some(
    (line) =>
      line.trim() !== "" && !isValidFingerprint(normalizeFingerprint(line)),
  );
  if (badFingerprint) errors.androidFingerprints = "32 pairs like AB:CD:…";
  return errors;
}

function withoutEmpty<T extends object>(record: T): Partial<T> {
  const kept: Partial<T> = {};
  for (const [key, value] of Object.entries(record) as [keyof T, unknown][]) {
    if (
      value === undefined ||
      value === "" ||
      (Array.isArray(value) && value.length === 0)
    )
      continue;
    kept[key] = value as T[keyof T];
  }
  return kept;
}

/** The settings as they are stored: addresses and app-link values trimmed, empty ones left out. */
export function savedSiteSettings(settings: SiteSettings): SiteSettings {
  const saved: SiteSettings = {
    theme: settings.theme,
    sections: settings.sections,
    links: withoutEmpty({
      appStoreUrl: settings.links.appStoreUrl?.trim(),
      playStoreUrl: settings.links.playStoreUrl?.trim(),
    }),
    appLinks: withoutEmpty({
      appleTeamId: settings.appLinks.appleTeamId?.trim(),
      iosBundleId: settings.appLinks.iosBundleId?.trim(),
      androidPackage: settings.appLinks.androidPackage?.trim(),
      androidFingerprints: (settings.appLinks.androidFingerprints ?? [])
        .map((line) => line.trim())
        .filter((line) => line !== ""),
    }),
  };
  if (settings.seo !== undefined) saved.seo = settings.seo;
  if (settings.header !== undefined) saved.header = settings.header;
  return saved;
}
