import { describe, expect, it } from "vitest";
import { designDocument, type DesignDocument, type Element } from "../shared/design/schema";
import {
  featureGraphicStarter,
  fillEmptyDeviceFrames,
  importedStoreDesign,
  IMPORT_NEEDS_SCREENSHOT,
  installerStarter,
  newDesignForTarget,
  screenshotsThatFit,
} from "./specialStarters";
import { DESIGN_TARGET_IDS } from "../shared/design/targets";
import { createFromTemplate, reapplyTemplate, templateOrFirst, TEMPLATES } from "./templates";
import { plainText } from "./textRuns";

const ids = () => {
  let n = 0;
  return () => `id-${++n}`;
};
const head = { projectId: "p1", locale: "en-US" };
const make = (template: string, target: string, shots = ["s1", "s2", "s3"]) =>
  createFromTemplate(templateOrFirst(template), { ...head, headlines: [], screenshotAssetIds: shots, target }, ids());
const frames = (doc: DesignDocument) =>
  doc.artboards.flatMap((a) => a.elements.filter((e): e is Extract<Element, { type: "deviceFrame" }> => e.type === "deviceFrame"));

describe("starter documents", () => {
  it.each(DESIGN_TARGET_IDS)("the new design for %s is a valid document", (target) => {
    const { document } = newDesignForTarget(
      { ...head, projectName: "Acme", target, screenshotAssetIds: ["s1"], logoAssetId: "logo" },
      ids(),
    );
    expect(designDocument.safeParse(document).error?.issues).toBeUndefined();
    expect(document.target).toBe(target);
  });

  it.each(TEMPLATES.map((t) => t.id))("template %s is valid for the Mac target", (template) => {
    const doc = make(template, "mac-16-10");
    expect(designDocument.safeParse(doc).success).toBe(true);
    expect(frames(doc).every((f) => f.frameAssetId === "builtin:macbook-pro-black")).toBe(true);
  });

  it("shows the screenshots in turn: 1, 2, 3, 1, 2", () => {
    expect(frames(make("midnight", "iphone-69-portrait")).map((f) => f.screenshotAssetId)).toEqual(["s1", "s2", "s3", "s1", "s2"]);
  });

  it("builds at the iPhone size and converts to Android frames", () => {
    const doc = make("midnight", "play-phone");
    expect(doc.artboards[0]).toMatchObject({ width: 1080, height: 1920 });
    expect(new Set(frames(doc).map((f) => f.frameAssetId))).toEqual(new Set(["builtin:android-frame"]));
  });

  it("keeps only the app screen and texts on frameless targets", () => {
    const tv = make("midnight", "apple-tv").artboards[0]!;
    expect(tv.elements.map((e) => [e.type, e.name])).toEqual([
      ["image", "App screen"],
      ["richText", "Headline"],
    ]);
    expect(tv.elements[0]!.transform).toMatchObject({ x: 0, y: 0, width: 3840, height: 2160 });
    const watch = make("emerald", "watch-ultra").artboards[0]!;
    expect(watch.elements.filter((e) => e.type === "richText")).toHaveLength(1);
  });

  it.each(["iphone-69-portrait", "play-phone", "ipad-13-portrait", "mac-16-10", "windows-16-9"])(
    "panorama's spanning device continues across the seam on %s",
    (target) => {
      const [a, b] = make("panorama", target).artboards;
      const across = (x: typeof a) => x!.elements.find((e) => e.name.endsWith("across screens"))!.transform.x;
      expect(across(b)).toBeCloseTo(across(a) - a!.width - 119);
    },
  );

  it("re-applies a template keeping texts, ids and raising revisions", () => {
    const old = createFromTemplate(templateOrFirst("midnight"), { ...head, headlines: ["One", "Two"], screenshotAssetIds: ["s1"], artboardCount: 2 }, ids());
    const next = reapplyTemplate(old, templateOrFirst("emerald"), "iphone-69-portrait", ids());
    expect(next.artboards.map((a) => [a.id, a.revision])).toEqual([
      ["midnight-0", 1],
      ["midnight-1", 1],
    ]);
    const headline = next.artboards[1]!.elements.find((e) => e.name === "Headline");
    expect(headline?.type === "richText" && plainText(headline)).toBe("Two");
    expect(next.artboards[1]!.elements[0]!.type).toBe("deviceFrame");
    expect(next.theme.colors).toEqual(["#12251f", "#4fd18b", "#ffffff"]);
  });

  it("places the installer name higher without a logo", () => {
    const doc = installerStarter({ ...head, name: "Acme", textColor: "#0f172a", accent: "#4f6bff" }, ids());
    const layers = doc.artboards[0]!.elements;
    expect(layers.some((e) => e.name === "Logo")).toBe(false);
    expect(layers.find((e) => e.name === "Name")!.transform.y).toBe(70);
    expect(layers.find((e) => e.name === "Arrow")!.transform).toMatchObject({ x: 524, y: 339, width: 272, height: 90 });
    expect(layers.find((e) => e.name === "Instruction")!.transform.y).toBe(646);
  });

  it("centres the feature graphic's logo and name", () => {
    const doc = featureGraphicStarter({ ...head, name: "Acme", background: "#f5f5f7", textColor: "#0f172a", logoAssetId: "logo" }, ids());
    const [logo, name] = doc.artboards[0]!.elements;
    expect(logo!.transform).toMatchObject({ x: 420, y: 99, width: 184 });
    expect(name!.transform.y).toBe(99 + 184 + 36);
  });

  it("imports at most the store's screenshots and refuses none", () => {
    const shots = Array.from({ length: 12 }, (_, i) => `s${i}`);
    expect(importedStoreDesign(head, "play-phone", shots, ids()).artboards).toHaveLength(8);
    expect(() => importedStoreDesign(head, "play-phone", [], ids())).toThrow(IMPORT_NEEDS_SCREENSHOT);
  });
});

describe("screenshot helpers", () => {
  it("picks assets shaped like the target, or all when none has a size", () => {
    const assets = [
      { id: "tall", width: 1290, height: 2796 },
      { id: "wide", width: 2796, height: 1290 },
      { id: "unknown" },
    ];
    expect(screenshotsThatFit(assets, { width: 1206, height: 2622 })).toEqual(["tall"]);
    expect(screenshotsThatFit([{ id: "a" }, { id: "b" }], { width: 1, height: 2 })).toEqual(["a", "b"]);
  });

  it("fills empty frames in turn and lists changed artboards", () => {
    const doc = make("violet", "iphone-69-portrait", []);
    const { document, changedArtboardIds } = fillEmptyDeviceFrames(doc, ["x", "y"]);
    expect(changedArtboardIds).toHaveLength(5);
    expect(frames(document).map((f) => f.screenshotAssetId)).toEqual(["x", "y", "y", "x", "y", "x", "x"]);
    expect(fillEmptyDeviceFrames(doc, []).document).toBe(doc);
  });
});
