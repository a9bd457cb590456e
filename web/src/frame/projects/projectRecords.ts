import type { IncomingProject } from "../../store/uiStore";

/** Language codes as the listing editors keep them: region in capitals, "_" read as "-". */
export function normalizeLocale(code: string): string {
  const parts = code.trim().replace(/_/g, "-").split("-").filter(Boolean);
  if (parts.length === 0) return code.trim();
  const [language, ...rest] = parts;
  return [language!.toLowerCase(), ...rest.map((p) => (p.length === 2 ? p.toUpperCase() : p))].join("-");
}

const COPIED_WHEN_PRESENT = [
  "targets",
  "screenshotLocales",
  "thumbnailUrl",
  "ascAppId",
  "ascAppName",
  "ascBundleId",
  "ascPlatform",
  "ascVersionId",
  "ascVersionString",
  "playPackageName",
  "playAppName",
  "brief",
  "localFolderPath",
] as const;
const DROPPED_WHEN_NULL = ["logoUrl", "iconUrl", "logoMarkUrl", "playDeveloperId", "playConsoleAppId"] as const;

/** One element of the backend's project list as the store's project summary. */
export function projectFromRecord(record: Record<string, unknown>): IncomingProject {
  const locales = Array.isArray(record.locales) ? record.locales.filter((l): l is string => typeof l === "string") : [];
  const out: Record<string, unknown> = {
    id: String(record._id),
    name: String(record.name ?? ""),
    description: record.description,
    updatedAt: Number(record.updatedAt ?? 0),
    status: record.status,
    locales: [...new Set(locales.map(normalizeLocale))],
    primaryLocale: typeof record.primaryLocale === "string" ? normalizeLocale(record.primaryLocale) : record.primaryLocale,
  };
  for (const key of COPIED_WHEN_PRESENT) if (key in record && record[key] !== undefined) out[key] = record[key];
  for (const key of DROPPED_WHEN_NULL) if (record[key] !== undefined && record[key] !== null) out[key] = record[key];
  return out as unknown as IncomingProject;
}
