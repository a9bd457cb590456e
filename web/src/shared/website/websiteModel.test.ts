import { readFileSync } from "node:fs";
import { join } from "node:path";
import { describe, expect, it } from "vitest";
import {
  applyTemplate,
  duplicateSection,
  emptyDraft,
  headerWithDefaults,
  isValidFingerprint,
  isValidHeaderLink,
  logoShown,
  newSection,
  newSite,
  normalizeFingerprint,
  savedSiteSettings,
  siteLocaleDraftSchema,
  siteSettingsSchema,
  starterTexts,
  validateSiteSettings,
  videoEmbedUrl,
  type SiteSection,
  type SiteSettings,
} from "./websiteModel";

function sequence(...values: number[]): () => number {
  let next = 0;
  return () => values[next++ % values.length] ?? 0;
}

function site(patch: Partial<SiteSettings> = {}): SiteSettings {
  return { ...newSite(sequence(0.1, 0.2, 0.3, 0.4)), ...patch };
}

describe("new sites and sections", () => {
  it("starts from the spotlight sections and the default theme, and passes its own schema", () => {
    const fresh = newSite();
    expect(fresh.theme).toEqual({
      accent: "#2563eb",
      background: "#ffffff",
      font: "modern",
    });
    expect(fresh.sections.map((s) => [s.type, s.layout, s.stores])).toEqual([
      ["hero", "center", true],
      ["features", "rows", undefined],
      ["faq", undefined, undefined],
      ["banner", undefined, true],
    ]);
    expect(siteSettingsSchema.safeParse(fresh).success).toBe(true);
    expect(siteLocaleDraftSchema.safeParse(emptyDraft("de-DE")).success).toBe(
      true,
    );
  });

  it("takes ids from a random base-36 fraction and falls back to 's'", () => {
    expect(newSection("gallery", () => 0.5).id).toBe("i");
    expect(newSection("text", () => 0).id).toBe("s");
    expect(newSection("gallery", () => 0.123456789).id).toMatch(
      /^[a-z0-9]{8}$/,
    );
  });

  it("rejects unknown keys and out-of-range values", () => {
    expect(siteSettingsSchema.safeParse({ ...site(), extra: 1 }).success).toBe(
      false,
    );
    const tooMany = site({
      sections: Array.from({ length: 13 }, () => newSection("text")),
    });
    expect(siteSettingsSchema.safeParse(tooMany).success).toBe(false);
    const badId = site({ sections: [{ id: "Hero", type: "hero" }] });
    expect(siteSettingsSchema.safeParse(badId).success).toBe(false);
    const longHeading = {
      locale: "en",
      texts: { a: { heading: "x".repeat(121) } },
    };
    expect(siteLocaleDraftSchema.safeParse(longHeading).success).toBe(false);
  });

  it("shows the logo by default only in the banner", () => {
    expect(logoShown({ type: "banner" })).toBe(true);
    expect(logoShown({ type: "banner", logo: false })).toBe(false);
    expect(logoShown({ type: "hero" })).toBe(false);
    expect(logoShown({ type: "hero", logo: true })).toBe(true);
  });

  it("fills header defaults with links to the first features and questions sections", () => {
    const sections = [
      { id: "q1", type: "faq" as const },
      { id: "f1", type: "features" as const },
      { id: "f2", type: "features" as const },
    ];
    expect(headerWithDefaults(undefined, sections)).toEqual({
      showLogo: true,
      showName: true,
      languages: false,
      button: true,
      links: [
        { type: "section", id: "f1" },
        { type: "section", id: "q1" },
      ],
    });
    expect(
      headerWithDefaults({ button: false, links: [] }, sections),
    ).toMatchObject({
      button: false,
      links: [],
    });
    expect(headerWithDefaults(undefined, []).links).toEqual([]);
  });
});

describe("video embeds", () => {
  it.each([
    [
      "https://youtu.be/dQw4w9WgXcQ",
      "https://www.youtube-nocookie.com/embed/dQw4w9WgXcQ",
    ],
    [
      "https://www.youtube.com/watch?v=dQw4w9WgXcQ&t=5",
      "https://www.youtube-nocookie.com/embed/dQw4w9WgXcQ",
    ],
    [
      "https://m.youtube.com/shorts/a_b-c_d-e_f",
      "https://www.youtube-nocookie.com/embed/a_b-c_d-e_f",
    ],
    [
      "https://youtube.com/embed/dQw4w9WgXcQ",
      "https://www.youtube-nocookie.com/embed/dQw4w9WgXcQ",
    ],
    ["https://vimeo.com/76979871", "https://player.vimeo.com/video/76979871"],
    [
      "https://www.vimeo.com/76979871",
      "https://player.vimeo.com/video/76979871",
    ],
    ["https://youtu.be/dQw4w9WgXc", null],
    ["https://youtu.be/dQw4w9WgXcQQ", null],
    ["http://youtu.be/dQw4w9WgXcQ", null],
    ["https://www.youtube.com/watch?list=abc", null],
    ["https://vimeo.com/channels/76979871", null],
    ["https://vimeo.com/7697a871", null],
    ["https://player.vimeo.com/video/76979871", null],
    ["https://example.com/watch?v=dQw4w9WgXcQ", null],
    ["not a link", null],
  ])("%s", (link, embed) => {
    expect(videoEmbedUrl(link)).toBe(embed);
  });
});

describe("links and fingerprints", () => {
  it.each([
    ["https://example.com", true],
    ["http://example.com/a", true],
    ["mailto:hello@example.com", true],
    ["tel:+421900000000", true],
    ["javascript:alert(1)", false],
    ["ftp://example.com", false],
    ["example.com", false],
  ])("header link %s is %s", (link, valid) => {
    expect(isValidHeaderLink(link)).toBe(valid);
  });

  it("normalises the SHA-256 value that keytool prints, and refuses the SHA-1 one", () => {
    const listing = readFileSync(
      join(__dirname, "fixtures", "keytool-list.txt"),
      "utf8",
    );
    const sha256 = /SHA256: (\S+)/.exec(listing)![1]!;
    const sha1 = /SHA1: (\S+)/.exec(listing)![1]!;
    expect(normalizeFingerprint(` ${sha256.toLowerCase()} `)).toBe(sha256);
    expect(isValidFingerprint(normalizeFingerprint(sha256))).toBe(true);
    expect(isValidFingerprint(normalizeFingerprint(sha1))).toBe(false);
    const spaced = sha256.toLowerCase().split(":").join(" ");
    expect(normalizeFingerprint(spaced)).toBe(sha256);
    expect(normalizeFingerprint(sha256.replace(/:/g, ""))).toBe(sha256);
  });

  it("keeps text that is not 64 hex digits, trimmed and upper-cased", () => {
    expect(normalizeFingerprint("  ab:cd  ")).toBe("AB:CD");
  });
});

describe("validation", () => {
  const f = "AB:".repeat(31) + "AB";
  it.each<[string, Partial<SiteSettings>, Record<string, string>]>([
    ["a clean site", {}, {}],
    [
      "a custom header link that is not a link",
      {
        header: {
          links: [
            { type: "custom", id: "x", url: "javascript:void(0)", labels: {} },
          ],
        },
      },
      { header: "Enter a web, email or phone link." },
    ],
    [
      "a video section with a bad link",
      {
        sections: [
          { id: "v", type: "video", videoUrl: "https://example.com/v" },
        ],
      },
      { video: "Use a YouTube or Vimeo link." },
    ],
    [
      "an empty video link",
      { sections: [{ id: "v", type: "video", videoUrl: " " }] },
      {},
    ],
    [
      "store links",
      {
        links: {
          appStoreUrl: "apps.apple.com/app",
          playStoreUrl: "http://play.google.com/x",
        },
      },
      { appStoreUrl: "Not a valid link", playStoreUrl: "Starts with https://" },
    ],
    [
      "blank store links",
      { links: { appStoreUrl: "  ", playStoreUrl: "" } },
      {},
    ],
    [
      "app links",
      {
        appLinks: {
          appleTeamId: "abcde12345",
          iosBundleId: "com.example/app",
          androidPackage: "com.1example",
          androidFingerprints: ["", f, "AB:CD"],
        },
      },
      {
        appleTeamId: "10 letters or digits",
        iosBundleId: "Not a valid bundle ID",
        androidPackage: "Not a valid package name",
        androidFingerprints: "32 pairs like AB:CD:…",
      },
    ],
    [
      "valid app links",
      {
        appLinks: {
          appleTeamId: " ABCDE12345 ",
          iosBundleId: "com.example.my-app",
          androidPackage: "com.example.my_app",
          androidFingerprints: [f.toLowerCase(), "  "],
        },
      },
      {},
    ],
    [
      "a single-part package",
      { appLinks: { androidPackage: "example" } },
      { androidPackage: "Not a valid package name" },
    ],
    [
      "a bundle id that is too long",
      { appLinks: { iosBundleId: "a".repeat(156) } },
      { iosBundleId: "Not a valid bundle ID" },
    ],
  ])("%s", (_, patch, messages) => {
    expect(validateSiteSettings(site(patch))).toEqual(messages);
  });
});

describe("saved form", () => {
  it("trims addresses and app-link values and leaves empty ones out", () => {
    const saved = savedSiteSettings(
      site({
        links: {
          appStoreUrl: " https://apps.apple.com/app/id1 ",
          playStoreUrl: "  ",
        },
        appLinks: {
          appleTeamId: "",
          iosBundleId: " com.example.app ",
          androidFingerprints: ["  ", " AB:CD "],
        },
        seo: { hidden: true },
      }),
    );
    expect(saved.links).toEqual({
      appStoreUrl: "https://apps.apple.com/app/id1",
    });
    expect(saved.appLinks).toEqual({
      iosBundleId: "com.example.app",
      androidFingerprints: ["AB:CD"],
    });
    expect(saved.seo).toEqual({ hidden: true });
    expect("header" in saved).toBe(false);
    expect(
      Object.keys(
        savedSiteSettings(site({ appLinks: { androidFingerprints: [" "] } }))
          .appLinks,
      ),
    ).toEqual([]);
  });
});

describe("templates", () => {
  it("gives starter texts per template and language, none for unknown languages", () => {
    expect(starterTexts("fitness", "en-GB")!.hero).toEqual({
      heading: "Find your rhythm",
      body: "Make movement part of your everyday.",
    });
    expect(starterTexts("productivity", "en")!.hero!.heading).toBe(
      "More focus. Less friction.",
    );
    expect(starterTexts("game", "de-DE")!.banner).toEqual({
      heading: "Bereit loszulegen?",
    });
    expect(starterTexts("spotlight", "fi")).toBeNull();
    expect(starterTexts("spotlight", "en")!.text).toBeUndefined();
  });

  it("keeps the first matching section with its id and background and drops the rest", () => {
    const settings = site({
      sections: [
        { id: "h", type: "hero", layout: "split", stores: false },
        {
          id: "f1",
          type: "features",
          layout: "rows",
          background: { color: "#000000" },
          logo: true,
        },
        { id: "f2", type: "features", layout: "showcase" },
        { id: "t", type: "text" },
      ],
    });
    const drafts = {
      en: { ...emptyDraft("en"), texts: { f2: { heading: "Kept" } } },
    };
    const applied = applyTemplate(
      settings,
      drafts,
      "minimal",
      ["en"],
      false,
      sequence(0.7, 0.8),
    );
    const [hero, features, banner] = applied.settings.sections as [
      SiteSection,
      SiteSection,
      SiteSection,
    ];
    expect(hero).toEqual({
      id: "h",
      type: "hero",
      layout: "center",
      stores: true,
    });
    expect(features).toEqual({
      id: "f1",
      type: "features",
      layout: "grid",
      background: { color: "#000000" },
      logo: true,
    });
    expect(banner.type).toBe("banner");
    expect(banner.stores).toBe(true);
    expect(applied.settings.sections).toHaveLength(3);
    expect(applied.drafts.en!.texts!.f2).toEqual({ heading: "Kept" });
    expect(applied.drafts).toEqual(drafts);
  });

  it("fills starter text only where the user wrote nothing, in each language", () => {
    const settings = site({
      sections: [
        { id: "b", type: "banner" },
        { id: "h", type: "hero" },
      ],
    });
    const drafts = {
      de: {
        ...emptyDraft("de"),
        texts: { h: { heading: "Meine App", body: "  " } },
      },
      en: {
        ...emptyDraft("en"),
        texts: { b: { heading: "Get it now", items: [] } },
      },
    };
    const applied = applyTemplate(
      settings,
      drafts,
      "spotlight",
      ["de", "en", "fi"],
      true,
      sequence(0.3),
    );
    expect(applied.drafts.de!.texts!.b).toEqual({
      heading: "Bereit loszulegen?",
    });
    expect(applied.drafts.de!.texts!.h).toEqual({
      heading: "Meine App",
      body: "Entdecke dein nächstes Lieblingsspiel.",
    });
    expect(applied.drafts.en!.texts!.b).toEqual({
      heading: "Get it now",
      items: [],
    });
    expect(applied.drafts.fi).toBeUndefined();
    const faq = applied.settings.sections.find((s) => s.type === "faq")!;
    expect(applied.drafts.en!.texts![faq.id]).toEqual({
      heading: "Your questions, answered",
    });
  });
});

describe("duplicating a section", () => {
  const settings = site({
    sections: [
      { id: "a", type: "hero" },
      { id: "b", type: "faq" },
    ],
  });
  const drafts = {
    en: {
      ...emptyDraft("en"),
      texts: { a: { heading: "Hi", items: [{ title: "t", text: "x" }] } },
      images: { a: [{ assetId: "img" }] },
    },
    de: emptyDraft("de"),
  };

  it("inserts a copy right after it with deep copies of its texts and images", () => {
    const result = duplicateSection(settings, drafts, "a", sequence(0.5));
    expect(result.settings.sections.map((s) => s.id)).toEqual(["a", "i", "b"]);
    expect(result.drafts.en!.texts!.i).toEqual(drafts.en.texts.a);
    expect(result.drafts.en!.texts!.i).not.toBe(drafts.en.texts.a);
    expect(result.drafts.en!.images!.i).toEqual([{ assetId: "img" }]);
    expect(result.drafts.de!.texts).toEqual({});
  });

  it("picks another id when the fresh one is taken", () => {
    const taken = site({ sections: [{ id: "i", type: "hero" }] });
    const result = duplicateSection(taken, {}, "i", () => 0.5);
    expect(result.settings.sections.map((s) => s.id)).toEqual(["i", "s20"]);
  });

  it("never gives two new template sections the same id", () => {
    const applied = applyTemplate(
      site({ sections: [] }),
      {},
      "gallery",
      [],
      false,
      () => 0.5,
    );
    const ids = applied.settings.sections.map((s) => s.id);
    expect(new Set(ids).size).toBe(ids.length);
  });

  it("does nothing for an unknown section or a full page", () => {
    expect(duplicateSection(settings, drafts, "zz").settings).toBe(settings);
    const full = site({
      sections: Array.from({ length: 12 }, (_, i) => ({
        id: `s${i}`,
        type: "text" as const,
      })),
    });
    expect(duplicateSection(full, drafts, "s0").settings).toBe(full);
  });
});
