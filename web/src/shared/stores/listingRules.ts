// Apple's limits on listing texts, as the editor, the publish dialog and the AI check apply them.
import { z } from "zod";
import type { ListingLocale } from "../../native/types";

const HTTP_URL = /^https?:\/\/\S+$/i;
const HTTP_PREFIX = /^https?:\/\//i;

// Lengths count UTF-16 code units, as Apple does; zod's own length checks count code points.
const text = () => z.string().trim();
const withinUnits = (min: number | null, max: number, minMessage = "", maxMessage = "") => {
  let schema = text();
  if (min !== null) schema = schema.refine((v) => v.length >= min, minMessage);
  return schema.refine((v) => v.length <= max, maxMessage);
};

/** The rules a listing must pass before it is published; each failing field reports its message. */
export const appStoreListingSchema = z.object({
  locale: text().refine((v) => v.length >= 1, "Locale is required"),
  name: withinUnits(2, 30, "App name must contain at least 2 characters", "App name can contain at most 30 characters"),
  subtitle: withinUnits(null, 30, "", "Subtitle can contain at most 30 characters"),
  description: withinUnits(
    10,
    4000,
    "Description must contain at least 10 characters",
    "Description can contain at most 4,000 characters",
  ),
  promotionalText: withinUnits(null, 170, "", "Promotional text can contain at most 170 characters"),
  keywords: withinUnits(1, 100, "Enter at least one keyword", "Keywords can contain at most 100 characters"),
  supportUrl: text()
    .refine((v) => v.length >= 1, "Support URL is required")
    .refine((v) => HTTP_URL.test(v), "Enter a URL starting with http:// or https://"),
  marketingUrl: text().refine((v) => v === "" || HTTP_URL.test(v), "Enter a valid HTTP or HTTPS URL"),
  whatsNew: withinUnits(null, 4000, "", "What’s New can contain at most 4,000 characters"),
});

const units = (min: number, max: number) => z.string().refine((v) => v.length >= min && v.length <= max);

/** AI-written texts are taken only when they pass these rules. */
export const appStoreCopySchema = z.object({
  locale: units(2, Infinity),
  name: units(2, 30),
  subtitle: units(0, 30),
  promotionalText: units(0, 170),
  description: units(10, 4000),
  keywords: units(1, 100),
  screenshotHeadlines: z.array(units(2, 80)).min(1).max(10),
  screenshotSubheadlines: z.array(units(2, 120)).max(10).optional(),
});

export type ListingField = Exclude<keyof ListingLocale, "locale">;

export interface ListingIssue {
  field: keyof ListingLocale;
  message: string;
}

/** The failing fields of a listing, first message per field, in field order. */
export function listingIssues(listing: ListingLocale): ListingIssue[] {
  const result = appStoreListingSchema.safeParse(listing);
  if (result.success) return [];
  const seen = new Set<string>();
  const issues: ListingIssue[] = [];
  for (const issue of result.error.issues) {
    const field = String(issue.path[0]) as keyof ListingLocale;
    if (seen.has(field)) continue;
    seen.add(field);
    issues.push({ field, message: issue.message });
  }
  const order = Object.keys(appStoreListingSchema.shape);
  return issues.sort((a, b) => order.indexOf(a.field) - order.indexOf(b.field));
}

/** The listing as the rules read it: every text trimmed. */
export function trimmedListing(listing: ListingLocale): ListingLocale {
  return appStoreListingSchema.parse(listing);
}

const LIMITS: Partial<Record<ListingField, number>> = {
  name: 30,
  subtitle: 30,
  description: 4000,
  whatsNew: 4000,
  promotionalText: 170,
  keywords: 100,
};

/** A draft may be saved while no text is over its maximum and each link is empty or an http(s) address. */
export function isSavableDraft(listing: ListingLocale): boolean {
  for (const [field, max] of Object.entries(LIMITS)) {
    if (listing[field as ListingField].length > max) return false;
  }
  return [listing.supportUrl, listing.marketingUrl].every((url) => url === "" || HTTP_PREFIX.test(url));
}

/** The listing of a new language: only the name is filled, with the project's name cut to 30. */
export function blankListing(locale: string, projectName: string): ListingLocale {
  return {
    locale,
    name: projectName.slice(0, 30),
    subtitle: "",
    description: "",
    promotionalText: "",
    keywords: "",
    supportUrl: "",
    marketingUrl: "",
    whatsNew: "",
  };
}

/** The form's label of each listing field, as the checks name it. */
export const LISTING_FIELD_LABELS: Readonly<Record<keyof ListingLocale, string>> = {
  locale: "Language",
  name: "Name",
  subtitle: "Subtitle",
  description: "Description",
  promotionalText: "Promotional text",
  keywords: "Keywords",
  supportUrl: "Support URL",
  marketingUrl: "Marketing URL",
  whatsNew: "What’s new",
};

export const LISTING_FIELDS: readonly ListingField[] = [
  "name",
  "subtitle",
  "description",
  "promotionalText",
  "keywords",
  "supportUrl",
  "marketingUrl",
  "whatsNew",
];

/** The listing as saved, checked and published: What's New empty before the first release. */
export function effectiveListing(listing: ListingLocale, firstVersion: boolean): ListingLocale {
  return firstVersion ? { ...listing, whatsNew: "" } : listing;
}

/** Whether two listings hold the same texts. */
export function sameListing(a: ListingLocale, b: ListingLocale): boolean {
  return a.locale === b.locale && LISTING_FIELDS.every((f) => a[f] === b[f]);
}
