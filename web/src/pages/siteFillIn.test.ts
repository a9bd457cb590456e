import { describe, expect, it } from "vitest";
import {
  FALLBACK_COLOR,
  applyFillIn,
  automaticImages,
  dominantColor,
  filledParts,
  rankedScreenshots,
  type FillInAnswer,
} from "./siteFillIn";
import type { ProjectAsset } from "./siteImages";
import type { SiteState } from "./siteSaving";
import { DEFAULT_THEME } from "../shared/website/websiteModel";

const pixels = (count: number, rgba: [number, number, number, number]) =>
  Array.from({ length: count }, () => rgba).flat();

describe("dominant logo colour", () => {
  it.each([
    ["fully transparent", pixels(576, [255, 0, 0, 0])],
    ["grey", pixels(576, [128, 128, 128, 255])],
    ["empty", []],
  ])("a %s logo gives the fallback", (_, data) => {
    expect(dominantColor(data)).toBe(FALLBACK_COLOR);
  });

  it("takes the heaviest hue, darkened, with saturation kept within 0.4 to 0.8", () => {
    // Mostly saturated blue with a little red; white counts towards the brightness only.
    const data = [
      ...pixels(300, [0, 0, 255, 255]),
      ...pixels(20, [255, 0, 0, 255]),
      ...pixels(256, [255, 255, 255, 255]),
    ];
    // Hue 240, saturation 1 → 0.8, value min(0.38, 0.22 + 1 × 0.3) = 0.38.
    expect(dominantColor(data)).toBe("#131361");
  });
});

const asset = (
  assetId: string,
  extra: Partial<ProjectAsset> = {},
): ProjectAsset => ({
  assetId,
  kind: "screenshot",
  url: `https://cdn.test/${assetId}.png`,
  ...extra,
});

describe("screenshots for the AI", () => {
  it("ranks own-language screenshots first and drops other languages' and plain images", () => {
    const ranked = rankedScreenshots(
      [
        asset("store", { origin: "asc" }),
        asset("render", { kind: "render" }),
        asset("german", { locale: "de-DE" }),
        asset("mine", { locale: "en-US" }),
        asset("photo", { kind: "image" }),
        asset("clip", { kind: "video" }),
        asset("logo", { logo: true }),
        asset("gone", { missing: true }),
        asset("plain"),
      ],
      "en-US",
    );
    expect(ranked.map((a) => a.assetId)).toEqual([
      "mine",
      "plain",
      "store",
      "render",
    ]);
  });

  it("fills the gallery first, then the other sections in order, with frames", () => {
    const ranked = Array.from({ length: 12 }, (_, i) =>
      asset(`s${i}`, { width: 1242, height: 2688 }),
    );
    const images = automaticImages(
      [
        { id: "hero", type: "hero", layout: "split" },
        { id: "feat", type: "features", layout: "rows" },
        { id: "gal", type: "gallery" },
        { id: "faq", type: "faq" },
      ],
      {
        feat: { items: [1, 2, 3, 4].map((n) => ({ title: `${n}`, text: "" })) },
      },
      ranked,
      { androidOnly: false },
    );
    expect(
      Object.fromEntries(
        Object.entries(images).map(([id, list]) => [
          id,
          list.map((i) => i.assetId),
        ]),
      ),
    ).toEqual({
      gal: ["s0", "s1", "s2", "s3", "s4", "s5"],
      hero: ["s6", "s7"],
      feat: ["s8", "s9", "s10", "s11"],
      faq: [],
    });
    expect(images.hero![0]).toEqual({
      assetId: "s6",
      frame: "builtin:iphone-18-pro-black",
    });
  });
});

describe("merging a fill-in answer", () => {
  const state: SiteState = {
    settings: {
      theme: { ...DEFAULT_THEME },
      sections: [
        { id: "hero", type: "hero", layout: "center" },
        { id: "gal", type: "gallery", layout: "strip" },
      ],
      links: {},
      appLinks: {},
    },
    drafts: {
      "en-US": {
        texts: { hero: { heading: "Mine" } },
        images: { hero: [{ assetId: "old" }] },
        meta: { title: "", description: "" },
      },
    },
  };
  const answer: FillInAnswer = {
    sections: [
      {
        type: "hero",
        layout: "split",
        stores: true,
        heading: "AI hero",
        body: "AI body",
      },
      {
        type: "faq",
        heading: "AI questions",
        items: [{ title: "Q", text: "A" }],
      },
    ],
    meta: { title: "AI title", description: "AI description" },
    look: { accent: "#ff0000" },
  };
  const options = {
    locale: "en-US",
    assets: [asset("a1"), asset("a2"), asset("a3"), asset("a4")],
    ranked: [asset("a1"), asset("a2"), asset("a3"), asset("a4")],
    stores: { androidOnly: false },
    random: () => 0.5,
  };

  it("with only Images ticked keeps the sections and texts and replaces every section's images", () => {
    const next = applyFillIn(state, answer, new Set(["images"]), options);
    expect(next.settings).toBe(state.settings);
    expect(next.drafts["en-US"]!.texts).toEqual(state.drafts["en-US"]!.texts);
    expect(next.drafts["en-US"]!.images).toEqual({
      gal: ["a1", "a2", "a3", "a4"].map((assetId) => ({ assetId })),
      hero: [],
    });
  });

  it("with Images unticked gives pictures only to sections without their own", () => {
    const next = applyFillIn(
      state,
      answer,
      new Set(["sections", "seo", "look"]),
      options,
    );
    const draft = next.drafts["en-US"]!;
    expect(
      next.settings.sections.map((s) => [s.id, s.type, s.layout, s.stores]),
    ).toEqual([
      ["hero", "hero", "split", true],
      ["i", "faq", undefined, undefined],
    ]);
    expect(draft.texts!.hero).toEqual({ heading: "AI hero", body: "AI body" });
    expect(draft.texts!.i).toEqual({
      heading: "AI questions",
      items: [{ title: "Q", text: "A" }],
    });
    expect(draft.images!.hero).toEqual([{ assetId: "old" }]);
    expect(draft.meta).toEqual(answer.meta);
    expect(next.settings.theme.accent).toBe("#ff0000");
  });

  it("knows which parts the language already has", () => {
    expect([...filledParts(state, "en-US")].sort()).toEqual([
      "images",
      "sections",
    ]);
    expect([...filledParts(state, "de-DE")]).toEqual([]);
  });
});
