import { beforeEach, describe, expect, it } from "vitest";
import {
  addReference,
  canAddReference,
  composeLogoPrompt,
  readLogoChoice,
  readLogoMode,
  refineQuality,
  switchRole,
  writeLogoChoice,
  type Reference,
} from "./logoModel";

const brief = {
  summary: "Plan gardens and keep plants alive.",
  audience: ["gardeners", "renters", "kids", "teachers", "parents"],
  features: ["a", "watering reminders", "plant log", "weather", "sharing", "photos", "notes", "extra"],
  differentiators: [],
  tone: "friendly",
  keywords: [],
};

describe("prompt composer", () => {
  it.each([
    [
      "brief with style and text",
      { name: "Habit Garden", brief },
      "flat-vector",
      "  a leaf  ",
      "App name: Habit Garden. About the app: Plan gardens and keep plants alive. Key features: a, watering reminders, plant log, weather, sharing, photos. Audience: gardeners, renters, kids, teachers. Tone: friendly. Drawing style: flat vector art, solid shapes, no gradients. The user asks for: a leaf",
    ],
    ["description only, custom style", { name: "Ledger", description: "  Track money. " }, "custom", "", "App name: Ledger. About the app: Track money."],
    ["nothing but the name", { name: "X", description: "   " }, "unknown", " ", "App name: X."],
    [
      "brief without lists",
      { name: "Y", brief: { ...brief, features: [], audience: [] } },
      "custom",
      "",
      "App name: Y. About the app: Plan gardens and keep plants alive. Tone: friendly.",
    ],
  ])("%s", (_label, project, style, text, expected) => {
    expect(composeLogoPrompt(project, style, text)).toBe(expected);
  });
});

const ref = (id: string): Omit<Reference, "role"> => ({ id, url: `blob:${id}`, blob: new Blob() });
const roles = (refs: Reference[] | null) => refs?.map((r) => `${r.id}:${r.role}`);

describe("reference roles", () => {
  it("takes improve first, then style, refuses a third style and replaces the improve image", () => {
    let refs = addReference([], ref("a"))!;
    refs = addReference(refs, ref("b"))!;
    refs = addReference(refs, ref("c"))!;
    expect(roles(refs)).toEqual(["a:improve", "b:style", "c:style"]);
    expect(addReference(refs, ref("d"), "style")).toBeNull();
    expect(roles(addReference(refs, ref("e"), "improve"))).toEqual(["b:style", "c:style", "e:improve"]);
  });

  it("with two style images and no improve image the next one becomes the improve image", () => {
    const refs = [
      { ...ref("s1"), role: "style" as const },
      { ...ref("s2"), role: "style" as const },
    ];
    expect(canAddReference(refs)).toBe(true);
    const added = addReference(refs, ref("n"))!;
    expect(roles(added)).toEqual(["s1:style", "s2:style", "n:improve"]);
    expect(canAddReference(added)).toBe(false);
  });

  it("switches roles: style to improve demotes the old improve image; improve to style needs room", () => {
    const refs: Reference[] = [
      { ...ref("i"), role: "improve" },
      { ...ref("s"), role: "style" },
    ];
    expect(roles(switchRole(refs, "s"))).toEqual(["i:style", "s:improve"]);
    expect(roles(switchRole(refs, "i"))).toEqual(["i:style", "s:style"]);
    const full: Reference[] = [...refs, { ...ref("t"), role: "style" }];
    expect(switchRole(full, "i")).toBeNull();
  });
});

describe("remembered choices", () => {
  beforeEach(() => localStorage.clear());

  it("falls back to the defaults for missing or unreadable values", () => {
    expect(readLogoMode("p")).toBe("icon");
    localStorage.setItem("talvoy:logo-mode:p", "logo");
    expect(readLogoMode("p")).toBe("logo");
    localStorage.setItem("talvoy:logo-choice:p", "{not json");
    expect(readLogoChoice("p")).toEqual({ quality: "medium", count: 4 });
    localStorage.setItem("talvoy:logo-choice:p", JSON.stringify({ quality: "ultra", count: 2 }));
    expect(readLogoChoice("p")).toEqual({ quality: "medium", count: 2 });
    writeLogoChoice("p", { quality: "low", count: 1 });
    expect(readLogoChoice("p")).toEqual({ quality: "low", count: 1 });
  });

  it("raises low quality for a final", () => {
    expect(["low", "medium", "high"].map((q) => refineQuality(q as "low"))).toEqual(["medium", "medium", "high"]);
  });
});
