import { z } from "zod";
import { sceneStyle, videoMusic, videoScene } from "../../creative/publicVideo";
import { imageAppearanceSchema } from "../../shared/website/websiteModel";

// Argument forms shared by several tools. Every object agents send is strict: a member the
// schema does not name is refused.

export const text = (min: number, max?: number) => (max === undefined ? z.string().min(min) : z.string().min(min).max(max));
export const upTo = (max: number) => z.string().max(max);
export const id = text(1, 200);
export const requestId = text(8, 128);
export const locale = z.string().regex(/^[a-z]{2,3}(?:-[A-Za-z0-9]{2,4})?$/);
export const textRevision = text(1, 128);
export const numberRevision = z.number().int().min(0);
export const videoRevision = z.number().int().gt(0);
export const store = z.enum(["apple", "google_play"]);
export const videoStore = z.enum(["apple", "play", "ads"]);
export const purpose = z.enum(["header", "search", "preview"]);
export const colour = z.string().regex(/^#[0-9a-fA-F]{6}$/);
export const size = z.number().int().min(120).max(2400);
export const ids = (min: number, max: number) => z.array(id).min(min).max(max);
export const locales = z.array(locale).min(1).max(100);
export const anyObject = z.record(z.string(), z.unknown());
const keyword = text(2);

export const region = z.strictObject({
  x: z.number(),
  y: z.number(),
  width: z.number().gt(0),
  height: z.number().gt(0),
});

export const brief = z
  .strictObject({
    summary: text(20, 4000),
    audience: z.array(keyword).max(8),
    features: z.array(keyword).min(1).max(12),
    differentiators: z.array(keyword).max(8),
    tone: z.enum(["confident", "friendly", "playful", "premium", "technical"]),
    keywords: z.array(keyword).max(20),
  })
  .nullable();

export const designEdit = z.strictObject({
  artboardId: id,
  elementId: id.optional(),
  element: anyObject.optional(),
  patch: anyObject.optional(),
  background: anyObject.optional(),
  name: upTo(100).optional(),
  excluded: z.boolean().optional(),
  motion: anyObject.nullable().optional(),
  placeIn: z.strictObject({ elementId: id }).optional(),
  remove: z.boolean().optional(),
});

/** A video scene as the video document keeps it, with every nested object strict. */
export const scene = z.strictObject({
  ...videoScene.shape,
  design: z.strictObject(videoScene.shape.design.unwrap().shape).optional(),
  style: z.strictObject(sceneStyle.shape).optional(),
});

export const music = z.strictObject(videoMusic.shape).nullable();

export const designSource = z.strictObject({
  target: id,
  artboardIds: z.array(id).max(30).optional(),
  secondsEach: z.number().min(0.5).max(30).optional(),
});

/** Release notes keep only locale and text; other members are dropped, not refused. */
export const releaseNote = z.object({ locale, text: upTo(500) });

const url = upTo(300);

const headerLink = z.discriminatedUnion("type", [
  z.strictObject({ type: z.literal("custom"), id: z.string(), url, labels: z.record(z.string(), upTo(40)) }),
  z.strictObject({ type: z.literal("section"), id: z.string() }),
  z.strictObject({ type: z.literal("page"), page: z.enum(["privacy", "terms", "support"]) }),
]);

export const websiteSettings = z.strictObject({
  theme: z.strictObject({
    accent: colour,
    background: colour,
    font: z.enum(["modern", "friendly", "elegant", "technical"]),
    backgroundImageAssetId: id.optional(),
  }),
  sections: z
    .array(
      z.strictObject({
        id: z.string().regex(/^[a-z0-9]{1,16}$/),
        type: z.enum(["hero", "features", "gallery", "faq", "banner", "text", "comparison", "reviews", "video"]),
        layout: z
          .enum(["center", "split", "rows", "showcase", "grid", "strip", "marquee", "image-left", "image-right"])
          .optional(),
        videoUrl: url.optional(),
        stores: z.boolean().optional(),
        logo: z.boolean().optional(),
        background: z.strictObject({ color: z.string().optional(), imageAssetId: z.string().optional() }).optional(),
      }),
    )
    .max(12),
  links: z.strictObject({ appStoreUrl: url.optional(), playStoreUrl: url.optional() }),
  appLinks: z.strictObject({
    appleTeamId: z.string().optional(),
    iosBundleId: z.string().optional(),
    androidPackage: z.string().optional(),
    androidFingerprints: z.array(z.string()).optional(),
  }),
  seo: z.strictObject({ shareImageAssetId: z.string().optional(), hidden: z.boolean().optional() }).optional(),
  header: z
    .strictObject({
      showLogo: z.boolean(),
      showName: z.boolean(),
      languages: z.boolean(),
      button: z.boolean().optional(),
      links: z.array(headerLink).max(6).optional(),
    })
    .optional(),
});


export const websiteLocale = z.strictObject({
  locale: text(2, 20),
  texts: z
    .record(
      z.string(),
      z.strictObject({
        navigationLabel: upTo(40),
        heading: upTo(120),
        body: upTo(1200),
        items: z.array(z.strictObject({ title: upTo(160), text: upTo(700) })).max(8),
      }),
    )
    .optional(),
  images: z
    .record(
      z.string(),
      z.array(z.strictObject({ assetId: id, frame: upTo(100).optional(), appearance: imageAppearanceSchema.optional() })).max(8),
    )
    .optional(),
  meta: z.strictObject({ title: upTo(70), description: upTo(170) }).optional(),
});

/** A file name: trimmed, 1 to 255 characters, no slash, backslash or control character. */
export const fileName = z
  .string()
  .trim()
  .min(1)
  .max(255)
  // eslint-disable-next-line no-control-regex
  .regex(/^[^/\\\u0000-\u001f\u007f]+$/);

/** The base64 length of 10 MiB: 4 times the third of 10,485,760 taken upwards. */
export const MAX_IMAGE_BASE64 = 4 * Math.ceil(10_485_760 / 3);

export const track = z.enum(["internal", "alpha", "beta", "production"]);
