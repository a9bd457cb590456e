import { describe, expect, it } from "vitest";
import {
  previewAddress,
  previewDraft,
  readSelectMessage,
  siteAddress,
  type PreviewFrame,
} from "./sitePreview";
import {
  canonicalJson,
  changeSummary,
  publishButtonState,
  publishChecks,
  snapshotIsStale,
  takeSnapshot,
  type PublishContext,
  type SiteAsset,
} from "./sitePublishing";
import type { SiteState } from "./siteSaving";

const names: Record<string, string> = { en: "English", de: "German" };
const languageName = (locale: string) => names[locale] ?? locale;

function assets(...list: SiteAsset[]): Map<string, SiteAsset> {
  return new Map(list.map((a) => [a.assetId, a]));
}

function state(): SiteState {
  return {
    settings: {
      theme: { accent: "#2563eb", background: "#ffffff", font: "modern" },
      sections: [
        { id: "h", type: "hero", layout: "center", stores: true },
        { id: "f", type: "features", layout: "rows" },
      ],
      links: { appStoreUrl: "https://apps.apple.com/app/id1" },
      appLinks: {},
      seo: {},
    },
    drafts: {
      en: {
        texts: {
          h: { heading: "Plan", body: "Plan your day." },
          f: { heading: "Why", items: [{ title: "Fast", text: "Very" }] },
        },
        images: { h: [{ assetId: "a1" }] },
        meta: { title: "", description: "" },
      },
      de: {
        texts: {
          h: { heading: "Plane", body: "Plane deinen Tag." },
          f: { heading: "Warum", items: [{ title: "Schnell", text: "Sehr" }] },
        },
        meta: { title: "", description: "" },
      },
    },
  };
}

function context(patch: Partial<PublishContext> = {}): PublishContext {
  return {
    primaryLocale: "en",
    locales: ["en", "de"],
    assets: assets({
      assetId: "a1",
      kind: "screenshot",
      url: "https://cdn.example/a1.png",
    }),
    storeLinks: { appStoreUrl: "https://apps.apple.com/app/id1" },
    languageName,
    ...patch,
  };
}

describe("canonical JSON", () => {
  it("sorts keys at every depth and leaves undefined values out", () => {
    expect(canonicalJson({ b: 1, a: [{ d: undefined, c: 2 }] })).toBe(
      '{"a":[{"c":2}],"b":1}',
    );
    expect(canonicalJson({ a: 1, b: 2 })).toBe(canonicalJson({ b: 2, a: 1 }));
  });
});

describe("change summary", () => {
  it("lists nothing for equal states, even with defaults spelled out", () => {
    const published = state();
    const current = state();
    current.settings.sections[1] = {
      ...current.settings.sections[1]!,
      stores: false,
      logo: false,
    };
    expect(changeSummary(current, published, "en", languageName)).toEqual([]);
  });

  it("lists each changed part once, and languages whose text or inherited images changed", () => {
    const published = state();
    const current = state();
    current.settings.theme.accent = "#000000";
    current.settings.links = {};
    current.settings.appLinks = { iosBundleId: "com.example.app" };
    current.drafts.en!.images = { h: [{ assetId: "a2" }] };
    expect(changeSummary(current, published, "en", languageName)).toEqual([
      "Style",
      "Download and app links",
      "Text and images · English",
      "Text and images · German",
    ]);
  });
});

describe("checks before publishing", () => {
  it("finds nothing in a complete site", () => {
    expect(publishChecks(state(), context())).toEqual([]);
  });

  it("reports missing translations, empty items, thin comparisons and broken images", () => {
    const site = state();
    site.drafts.de!.texts!.f = {
      heading: "Warum",
      items: [{ title: "", text: "Sehr" }],
    };
    site.settings.sections.push({ id: "c", type: "comparison" });
    site.drafts.en!.texts!.c = {
      heading: "Plans",
      items: [{ title: "Free", text: "All" }],
    };
    site.drafts.de!.texts!.c = {
      heading: "Pläne",
      items: [{ title: "Frei", text: "Alles" }],
    };
    site.settings.sections.push({
      id: "v",
      type: "video",
      videoUrl: "https://example.com/v",
    });
    site.drafts.en!.texts!.v = { heading: "Watch" };
    site.drafts.de!.texts!.v = { heading: "Schau" };
    const checks = publishChecks(
      site,
      context({ failedAssetIds: new Set(["a1"]) }),
    );
    expect(checks).toEqual([
      "Watch: Add a valid video link.",
      "Images that could not load: English · Plan",
      "English · Plans: Add at least two plans to compare.",
      "Images that could not load: German · Plan",
      "Missing or incomplete text: German · Why",
      "German · Plans: Add at least two plans to compare.",
    ]);
  });

  it("asks for a store destination when buttons show", () => {
    expect(publishChecks(state(), context({ storeLinks: {} }))).toEqual([
      "Download buttons have no store destination.",
    ]);
  });

  it("reports header links to removed sections and custom labels missing in a language", () => {
    const site = state();
    site.settings.header = {
      links: [
        { type: "section", id: "gone" },
        {
          type: "custom",
          id: "blog",
          url: "https://blog.example",
          labels: { en: "Blog" },
        },
      ],
    };
    expect(publishChecks(site, context())).toEqual([
      "A header link is incomplete or points to a removed section.",
      "Missing or incomplete text: German · Blog",
    ]);
  });
});

describe("publish button and snapshot", () => {
  const base = {
    published: false,
    publishedRevision: null,
    revision: 3,
    saved: true,
    hasText: true,
    hasErrors: false,
  };
  it.each([
    [base, { label: "Publish", disabled: false }],
    [
      { ...base, published: true, publishedRevision: 3 },
      { label: "Unpublish", disabled: false },
    ],
    [
      { ...base, published: true, publishedRevision: 2 },
      { label: "Republish", disabled: false },
    ],
    [
      { ...base, hasText: false },
      { label: "Publish", disabled: true, tooltip: "Write the texts first" },
    ],
    [
      { ...base, hasErrors: true },
      { label: "Publish", disabled: true, tooltip: "Fix the fields in red" },
    ],
    [
      { ...base, saved: false },
      {
        label: "Publish",
        disabled: true,
        tooltip: "Wait until the website is saved",
      },
    ],
    [
      { ...base, revision: 0 },
      {
        label: "Publish",
        disabled: true,
        tooltip: "Wait until the website is saved",
      },
    ],
  ])("%o", (input, expected) => {
    expect(publishButtonState(input)).toEqual(expected);
  });

  it("goes stale when the text changes after the snapshot or the revision moves", () => {
    const current = state();
    const snapshot = takeSnapshot(current, 3);
    const now = {
      state: current,
      revision: 3,
      storedRevision: 3,
      saved: true,
      hasErrors: false,
    };
    expect(snapshotIsStale(snapshot, now)).toBe(false);
    current.drafts.en!.texts!.h!.heading = "Changed";
    expect(snapshotIsStale(snapshot, now)).toBe(true);
    expect(
      snapshotIsStale(takeSnapshot(current, 3), { ...now, storedRevision: 4 }),
    ).toBe(true);
    expect(snapshotIsStale(null, now)).toBe(true);
  });
});

describe("preview", () => {
  it("builds the address only with a host, a token and some text", () => {
    expect(previewAddress("my-app", "tok", "pt-BR", true)).toMatch(
      /^https:\/\/my-app\.[^/]+\/preview\/tok\?l=pt-BR$/,
    );
    expect(previewAddress(null, "tok", "en", true)).toBeNull();
    expect(previewAddress("my-app", "tok", "en", false)).toBeNull();
    expect(siteAddress("my-app")).not.toMatch(/\/$/);
  });

  it("falls back to the primary language's images and to the backend's store defaults", () => {
    const draft = previewDraft({
      state: state(),
      project: { name: "Planner", iconUrl: "https://cdn.example/icon.png" },
      assets: context().assets,
      defaults: {
        playStoreUrl: "https://play.google.com/store/apps/details?id=x",
      },
      primaryLocale: "en",
      siteLocales: ["en", "de", "fr"],
      locale: "de",
    });
    expect(draft.links).toEqual({
      appStoreUrl: "https://apps.apple.com/app/id1",
      playStoreUrl: "https://play.google.com/store/apps/details?id=x",
    });
    expect(draft.locales).toEqual(["en", "de"]);
    expect(draft.iconUrl).toBe("https://cdn.example/icon.png");
    expect(draft.sections[0]).toMatchObject({
      heading: "Plane",
      stores: true,
      logo: false,
      images: [{ url: "https://cdn.example/a1.png", frame: null }],
    });
    expect(draft.sections[1]).toMatchObject({
      layout: "rows",
      backgroundColor: null,
      navigationLabel: "",
    });
  });

  const frameWindow = {};
  const frame: PreviewFrame = {
    window: frameWindow,
    origin: "https://my-app.talvoy.app",
    token: "tok",
    editing: true,
  };
  const select = (data: Record<string, unknown>) => ({
    type: "talvoy-site-select",
    token: "tok",
    sectionId: "h",
    field: "items",
    ...data,
  });

  it.each<
    [string, { source: unknown; origin: string; data: unknown }, unknown]
  >([
    [
      "a plain select",
      {
        source: frameWindow,
        origin: frame.origin,
        data: select({ index: 2, locale: "de" }),
      },
      { sectionId: "h", field: "items", index: 2, locale: "de" },
    ],
    [
      "index -1",
      {
        source: frameWindow,
        origin: frame.origin,
        data: select({ index: -1 }),
      },
      { sectionId: "h", field: "items" },
    ],
    [
      "index 1.5",
      {
        source: frameWindow,
        origin: frame.origin,
        data: select({ index: 1.5 }),
      },
      { sectionId: "h", field: "items" },
    ],
    [
      'index "2"',
      {
        source: frameWindow,
        origin: frame.origin,
        data: select({ index: "2", locale: 3 }),
      },
      { sectionId: "h", field: "items" },
    ],
    [
      "a foreign origin",
      { source: frameWindow, origin: "https://evil.example", data: select({}) },
      null,
    ],
    [
      "another window",
      { source: {}, origin: frame.origin, data: select({}) },
      null,
    ],
    [
      "a wrong token",
      {
        source: frameWindow,
        origin: frame.origin,
        data: select({ token: "old" }),
      },
      null,
    ],
    [
      "an unknown field",
      {
        source: frameWindow,
        origin: frame.origin,
        data: select({ field: "title" }),
      },
      null,
    ],
    [
      "a missing section",
      {
        source: frameWindow,
        origin: frame.origin,
        data: select({ sectionId: 5 }),
      },
      null,
    ],
    [
      "no object",
      { source: frameWindow, origin: frame.origin, data: "talvoy-site-select" },
      null,
    ],
  ])("select message: %s", (_, event, expected) => {
    expect(readSelectMessage(event, frame)).toEqual(expected);
  });

  it("ignores selects while editing is off", () => {
    const event = {
      source: frameWindow,
      origin: frame.origin,
      data: select({}),
    };
    expect(readSelectMessage(event, { ...frame, editing: false })).toBeNull();
  });
});
