// The hosted website's records: limits, the section types, layouts and fonts, the page templates
// ids, and the settings and per-language draft records with their schemas.
import { z } from "zod";

export const SITE_LIMITS = {
  sections: 12,
  sectionId: 16,
  heading: 120,
  body: 1200,
  items: 8,
  itemTitle: 160,
  itemText: 700,
  images: 8,
  navigationLabel: 40,
  address: 300,
  searchTitle: 70,
  searchDescription: 170,
  assetId: 200,
  headerLinks: 6,
  frameId: 100,
} as const;

export const SECTION_TYPES = [
  "hero",
  "features",
  "gallery",
  "faq",
  "banner",
  "text",
  "comparison",
  "reviews",
  "video",
] as const;
export type SectionType = (typeof SECTION_TYPES)[number];

export const SECTION_LAYOUTS = [
  "center",
  "split",
  "rows",
  "showcase",
  "grid",
  "strip",
  "marquee",
  "image-left",
  "image-right",
] as const;
export type SectionLayout = (typeof SECTION_LAYOUTS)[number];

export const SITE_FONTS = [
  "modern",
  "friendly",
  "elegant",
  "technical",
] as const;
export type SiteFont = (typeof SITE_FONTS)[number];

export const LEGAL_PAGES = ["privacy", "terms", "support"] as const;
export type LegalPage = (typeof LEGAL_PAGES)[number];

const colour = z.string().regex(/^#[0-9a-fA-F]{6}$/);
const address = z.string().max(SITE_LIMITS.address);
const assetId = z.string().min(1).max(SITE_LIMITS.assetId);
const sectionId = z.string().regex(/^[a-z0-9]{1,16}$/);

export const siteThemeSchema = z.strictObject({
  accent: colour,
  background: colour,
  font: z.enum(SITE_FONTS),
  backgroundImageAssetId: assetId.optional(),
});

export const siteSectionSchema = z.strictObject({
  id: sectionId,
  type: z.enum(SECTION_TYPES),
  layout: z.enum(SECTION_LAYOUTS).optional(),
  videoUrl: address.optional(),
  stores: z.boolean().optional(),
  logo: z.boolean().optional(),
  background: z
    .strictObject({
      color: colour.optional(),
      imageAssetId: assetId.optional(),
    })
    .optional(),
});

export const siteHeaderLinkSchema = z.discriminatedUnion("type", [
  z.strictObject({
    type: z.literal("custom"),
    id: sectionId,
    url: address,
    labels: z.record(z.string(), z.string().max(SITE_LIMITS.navigationLabel)),
  }),
  z.strictObject({ type: z.literal("section"), id: sectionId }),
  z.strictObject({ type: z.literal("page"), page: z.enum(LEGAL_PAGES) }),
]);

export const siteHeaderSchema = z.strictObject({
  showLogo: z.boolean().optional(),
  showName: z.boolean().optional(),
  languages: z.boolean().optional(),
  button: z.boolean().optional(),
  links: z.array(siteHeaderLinkSchema).max(SITE_LIMITS.headerLinks).optional(),
});

export const siteSettingsSchema = z.strictObject({
  theme: siteThemeSchema,
  sections: z.array(siteSectionSchema).max(SITE_LIMITS.sections),
  links: z.strictObject({
    appStoreUrl: address.optional(),
    playStoreUrl: address.optional(),
  }),
  appLinks: z.strictObject({
    appleTeamId: z.string().optional(),
    iosBundleId: z.string().optional(),
    androidPackage: z.string().optional(),
    androidFingerprints: z.array(z.string()).optional(),
  }),
  seo: z
    .strictObject({
      shareImageAssetId: assetId.optional(),
      hidden: z.boolean().optional(),
    })
    .optional(),
  header: siteHeaderSchema.optional(),
});

/** How a section's picture is cut, placed and framed. */
export const imageAppearanceSchema = z.strictObject({
  crop: z.enum(["original", "square", "landscape", "portrait"]),
  focalX: z.number().min(0).max(100),
  focalY: z.number().min(0).max(100),
  radius: z.number().min(0).max(48),
  size: z.number().min(50).max(100),
  shadow: z.enum(["none", "soft", "strong"]),
});

export const siteImageSchema = z.strictObject({
  assetId,
  frame: z.string().max(SITE_LIMITS.frameId).optional(),
  appearance: imageAppearanceSchema.optional(),
});

export const sectionTextsSchema = z.strictObject({
  navigationLabel: z.string().max(SITE_LIMITS.navigationLabel).optional(),
  heading: z.string().max(SITE_LIMITS.heading).optional(),
  body: z.string().max(SITE_LIMITS.body).optional(),
  items: z
    .array(
      z.strictObject({
        title: z.string().max(SITE_LIMITS.itemTitle),
        text: z.string().max(SITE_LIMITS.itemText),
      }),
    )
    .max(SITE_LIMITS.items)
    .optional(),
});

export const siteLocaleDraftSchema = z.strictObject({
  locale: z.string().min(2).max(20),
  texts: z.record(z.string(), sectionTextsSchema).optional(),
  images: z
    .record(z.string(), z.array(siteImageSchema).max(SITE_LIMITS.images))
    .optional(),
  meta: z
    .strictObject({
      title: z.string().max(SITE_LIMITS.searchTitle),
      description: z.string().max(SITE_LIMITS.searchDescription),
    })
    .optional(),
});

export type SiteTheme = z.infer<typeof siteThemeSchema>;
export type SiteSection = z.infer<typeof siteSectionSchema>;
export type SiteHeaderLink = z.infer<typeof siteHeaderLinkSchema>;
export type SiteHeader = z.infer<typeof siteHeaderSchema>;
export type SiteSettings = z.infer<typeof siteSettingsSchema>;
export type SiteImage = z.infer<typeof siteImageSchema>;
export type SectionTexts = z.infer<typeof sectionTextsSchema>;
export type SiteLocaleDraft = z.infer<typeof siteLocaleDraftSchema>;
/** Drafts by locale. */
export type SiteDrafts = Readonly<Record<string, SiteLocaleDraft>>;

export const TEMPLATE_IDS = [
  "spotlight",
  "gallery",
  "minimal",
  "game",
  "productivity",
  "fitness",
] as const;
export type TemplateId = (typeof TEMPLATE_IDS)[number];
