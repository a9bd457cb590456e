import { afterEach, describe, expect, it, vi } from "vitest";
import { failedImageIds } from "./imageCheck";
import { headerLinkChoices } from "./siteHeader";
import {
  automaticFrame,
  pickerChoices,
  pickerTitle,
  sectionImageLimit,
  type ProjectAsset,
} from "./siteImages";
import { newSite, type SiteSettings } from "../shared/website/websiteModel";

describe("automatic device frames", () => {
  const ios = { androidOnly: false };
  it.each([
    [
      "phone screenshot",
      { kind: "screenshot", width: 1242, height: 2688 },
      ios,
      "builtin:iphone-18-pro-black",
    ],
    [
      "phone screenshot, Android-only project",
      { kind: "screenshot", width: 1242, height: 2688 },
      { androidOnly: true },
      "builtin:pixel-9-pro",
    ],
    [
      "store-pulled screenshot",
      { kind: "screenshot", width: 1242, height: 2688, origin: "asc" },
      ios,
      undefined,
    ],
    [
      "Play-pulled screenshot",
      { kind: "screenshot", width: 1242, height: 2688, origin: "play" },
      ios,
      undefined,
    ],
    [
      "plain image",
      { kind: "image", width: 1242, height: 2688 },
      ios,
      undefined,
    ],
    ["unknown size", { kind: "screenshot" }, ios, undefined],
    [
      "tablet",
      { kind: "screenshot", width: 2048, height: 2732 },
      ios,
      "builtin:ipad-pro-13-black",
    ],
    [
      "ratio exactly 1.5",
      { kind: "screenshot", width: 1000, height: 1500 },
      ios,
      undefined,
    ],
    [
      "desktop video",
      { kind: "video", width: 2880, height: 1800 },
      ios,
      "builtin:macbook-pro-black",
    ],
    [
      "small desktop shot",
      { kind: "screenshot", width: 1000, height: 625 },
      ios,
      undefined,
    ],
    [
      "ratio exactly 0.7",
      { kind: "screenshot", width: 2000, height: 1400 },
      ios,
      undefined,
    ],
  ] as const)("%s", (_, asset, stores, frame) => {
    expect(
      automaticFrame(asset as Partial<ProjectAsset> as ProjectAsset, stores),
    ).toBe(frame);
  });
});

describe("image room of a section", () => {
  it.each([
    [{ type: "hero", layout: "center" }, 3],
    [{ type: "hero", layout: "split" }, 2],
    [{ type: "hero", layout: "image-left" }, 2],
    [{ type: "features", layout: "rows" }, 8],
    [{ type: "features", layout: "grid" }, 0],
    [{ type: "gallery", layout: "strip" }, 8],
    [{ type: "faq" }, 0],
  ] as const)("%o takes %i", (section, limit) => {
    expect(sectionImageLimit(section)).toBe(limit);
  });
});

describe("asset picker", () => {
  const assets: ProjectAsset[] = [
    { assetId: "a", kind: "screenshot", url: "https://x/a.png" },
    {
      assetId: "b",
      kind: "screenshot",
      url: "https://x/b.png",
      fileName: "home.png",
    },
    { assetId: "c", kind: "screenshot", url: "https://x/c.png" },
    { assetId: "logo", kind: "image", url: "https://x/logo.png", logo: true },
    {
      assetId: "gone",
      kind: "image",
      url: "https://x/gone.png",
      missing: true,
    },
    { assetId: "nourl", kind: "image", url: null },
    { assetId: "v", kind: "video", url: "https://x/v.mp4" },
    { assetId: "r", kind: "render", url: "https://x/r.png" },
  ];

  it("offers usable assets not yet chosen, named by file name or kind and count", () => {
    const offered = pickerChoices(assets, {
      taken: new Set(["a"]),
      videos: true,
    });
    expect(offered.map((c) => [c.asset.assetId, c.name])).toEqual([
      ["b", "home.png"],
      ["c", "Screenshot 2"],
      ["v", "Video 1"],
      ["r", "3D render 1"],
    ]);
    expect(
      pickerChoices(assets, { taken: new Set(), videos: false }).some(
        (c) => c.asset.kind === "video",
      ),
    ).toBe(false);
  });

  it.each([
    [1, true, "Pick an image or video"],
    [1, false, "Pick an image"],
    [3, true, "Add images or videos"],
    [3, false, "Add images"],
  ])("titles a picker with room %i (videos %s) %j", (room, videos, title) => {
    expect(pickerTitle(room, videos)).toBe(title);
  });
});

describe("header link choices", () => {
  it("offers unlinked sections but the hero, then unlinked documents, then a custom link", () => {
    const site = newSite(() => 0.5);
    const [hero, features, faq, banner] = site.sections;
    const settings: SiteSettings = {
      ...site,
      header: {
        links: [
          { type: "section", id: features!.id },
          { type: "page", page: "terms" },
        ],
      },
    };
    const choices = headerLinkChoices(
      settings,
      {
        [banner!.id]: { heading: "Get it now" },
        [hero!.id]: { heading: "Hi" },
      },
      () => 0.25,
    );
    expect(choices.map((c) => [c.label, Boolean(c.separated)])).toEqual([
      ["Questions", false],
      ["Get it now", false],
      ["Privacy Policy", true],
      ["Support", false],
      ["Custom link", true],
    ]);
    expect(choices[0]!.link).toEqual({ type: "section", id: faq!.id });
    expect(choices.at(-1)!.link).toMatchObject({
      type: "custom",
      url: "",
      labels: {},
    });
  });

  it("counts the default links of a site without a stored header as linked", () => {
    const site = newSite(() => 0.5);
    const labels = headerLinkChoices(site, {}).map((c) => c.label);
    expect(labels).not.toContain("Features");
    expect(labels).not.toContain("Questions");
    expect(labels).toContain("Download banner");
  });
});

describe("image check before publishing", () => {
  afterEach(() => vi.useRealTimers());
  const assets = new Map([
    ["ok", { assetId: "ok", kind: "image", url: "https://x/ok.png" }],
    ["bad", { assetId: "bad", kind: "image", url: "https://x/bad.png" }],
    ["slow", { assetId: "slow", kind: "video", url: "https://x/slow.mp4" }],
  ]);
  const load = (url: string, _video: boolean, signal: AbortSignal) =>
    new Promise<void>((resolve, reject) => {
      if (url.endsWith("ok.png")) resolve();
      else if (url.endsWith("bad.png")) reject(new Error("404"));
      signal.addEventListener("abort", () => reject(new Error("aborted")));
    });

  it("marks load errors and loads that outlast ten seconds as failed", async () => {
    vi.useFakeTimers();
    const result = failedImageIds(
      ["ok", "bad", "slow"],
      assets,
      new AbortController().signal,
      load,
    );
    await vi.advanceTimersByTimeAsync(9_999);
    let settled = false;
    void result.then(() => (settled = true));
    await Promise.resolve();
    expect(settled).toBe(false);
    await vi.advanceTimersByTimeAsync(1);
    expect([...(await result)].sort()).toEqual(["bad", "slow"]);
  });

  it("reports nothing for loads abandoned when the dialog closes", async () => {
    const abandon = new AbortController();
    const result = failedImageIds(["slow"], assets, abandon.signal, load);
    abandon.abort();
    expect([...(await result)]).toEqual([]);
  });
});
