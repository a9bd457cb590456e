import { describe, expect, it } from "vitest";
import { DEFAULT_SCENE3D } from "../shared/design/schema";
import { catalogueEntry, CATALOGUE, materialNamesOf } from "./catalogue";
import { applyLook, effectDefinition, EFFECT_DEFINITIONS, newEffect } from "./looks";
import {
  convertV1Scene,
  devicePresetForTarget,
  duplicateObject,
  newLight,
  newModel,
  newText,
  repairScene,
  sceneTemplate,
  templateScene,
  validateScene,
  type SceneDocument,
} from "./sceneDocument";

const studio = () => templateScene("studio-iphone");

describe("templates", () => {
  it("blank has no objects and one ambient light of 0.7", () => {
    const scene = templateScene("blank");
    expect(scene.objects).toEqual([]);
    expect(scene.lights.map((l) => [l.type, l.name, l.intensity])).toEqual([["ambient", "Ambient light", 0.7]]);
  });

  it("the Mac preset frames a MacBook at 2880 × 1800", () => {
    const scene = templateScene("studio-mac", devicePresetForTarget("mac-16-10"));
    expect(scene.objects.map((o) => o.type === "model" && o.catalogId)).toEqual(["macbook-pro-14"]);
    expect(scene.camera).toMatchObject({ type: "perspective", position: [0, 2.6, 11], target: [0, -0.3, 0], fov: 30 });
    expect(scene.stage.positionY).toBe(-1.7);
    expect(scene.outputProfile).toEqual({ id: "mac-16-10", width: 2880, height: 1800 });
  });

  it("the studio scene carries key and rim lights, a shadow floor and one bloom", () => {
    const scene = studio();
    expect(scene.lights.map((l) => [l.name, l.intensity, l.castShadow])).toEqual([
      ["Ambient light", 0.35, false],
      ["Key light", 2, true],
      ["Rim light", 1.4, false],
    ]);
    expect(scene.stage).toMatchObject({ type: "shadow", shadowOpacity: 0.55, positionY: -2.8, reflectionStrength: 1.2 });
    expect(scene.effects).toMatchObject([{ type: "bloom", intensity: 0.15, threshold: 1, radius: 0.85 }]);
    expect(scene.fog.enabled).toBe(false);
    expect(scene.render).toEqual({ toneMapping: "neutral", exposure: 1, antialiasing: "msaa+smaa", supersampling: 1.5 });
  });

  it.each([
    ["floating-device", { stage: "none", background: "shader" }],
    ["reflective-product", { stage: "reflective", background: "gradient" }],
  ])("%s", (template, expected) => {
    const scene = templateScene(template);
    expect({ stage: scene.stage.type, background: scene.background.type }).toEqual(expected);
  });

  it("a New scene choice outside the four templates is refused by name", () => {
    expect(sceneTemplate("floating-device")).toBe("floating-device");
    expect(() => sceneTemplate("studio-mac")).toThrow("Unknown scene template: studio-mac");
  });
});

describe("version 1 conversion", () => {
  it("bloom 0 and depth of field 0.5 give one depth-of-field effect of bokeh 2", () => {
    const scene = convertV1Scene({ ...DEFAULT_SCENE3D, screenshotAssetId: "shot", effects: { bloom: 0, depthOfField: 0.5, shadows: true } });
    expect(scene.effects).toMatchObject([{ type: "depth-of-field", bokehScale: 2, focusDistance: 0.02, focalLength: 0.04 }]);
    expect(scene.objects[0]).toMatchObject({ displayAssetId: "shot", transform: { scale: [1, 1, 1] } });
    expect(scene.lights.map((l) => [l.id, l.name, l.type])).toEqual([
      ["ambient", "ambient", "ambient"],
      ["key", "key", "directional"],
      ["rim", "rim", "point"],
    ]);
    expect(scene.stage.type).toBe("matte");
    expect(scene.background.type).toBe("transparent");
    expect(scene.outputProfile).toEqual({ id: "iphone-69-portrait", width: 1290, height: 2796 });
  });
});

describe("repair", () => {
  const withObjects = (n: number) => {
    const scene = studio();
    return { ...scene, objects: Array.from({ length: n }, () => newModel()) };
  };

  it.each<[string, (s: SceneDocument) => unknown, (s: SceneDocument) => unknown, unknown]>([
    ["an 81-character name is cut to 80", (s) => ({ ...s, objects: [{ ...s.objects[0]!, name: "x".repeat(81) }] }), (s) => s.objects[0]!.name, "x".repeat(80)],
    ["60 objects keep the first 50", () => withObjects(60), (s) => s.objects.length, 50],
    ["intensity 2000 becomes 1000", (s) => ({ ...s, lights: [{ ...s.lights[0]!, intensity: 2000 }] }), (s) => s.lights[0]!.intensity, 1000],
    ["an empty name becomes Untitled", (s) => ({ ...s, lights: [{ ...s.lights[0]!, name: "" }] }), (s) => s.lights[0]!.name, "Untitled"],
    ["a text where a number belongs becomes the minimum that fits", (s) => ({ ...s, render: { ...s.render, exposure: "bright" } }), (s) => s.render.exposure, 0],
  ])("%s", (_, damage, read, expected) => {
    const repaired = repairScene(damage(studio()));
    expect(repaired).not.toBeNull();
    expect(read(repaired!)).toEqual(expected);
    expect(validateScene(repaired).success).toBe(true);
  });

  it("one gradient stop cannot be repaired", () => {
    const scene = studio();
    expect(repairScene({ ...scene, background: { type: "gradient", angle: 0, stops: [{ offset: 0, color: "#000" }] } })).toBeNull();
  });

  it("leaves the stored document alone", () => {
    const damaged = { ...studio(), lights: [{ ...newLight(), intensity: 2000 }] };
    repairScene(damaged);
    expect(damaged.lights[0]!.intensity).toBe(2000);
  });
});

it("duplicating an 80-character name gives 75 characters and ' copy', moved and re-identified", () => {
  const text = { ...newText("text-flat"), name: "n".repeat(80) };
  const copy = duplicateObject(text);
  expect(copy.name).toBe(`${"n".repeat(75)} copy`);
  expect(copy.id).toMatch(/^text-flat-[0-9a-f-]{36}$/);
  expect(copy.transform.position).toEqual([0.3, 2.7, 0]);
});

it.each([
  [newText("text-extruded"), /^text-extruded-[0-9a-f-]{36}$/],
  [newModel(), /^model-[0-9a-f-]{36}$/],
])("a duplicate's identifier names the object's type", (object, id) => {
  expect(duplicateObject(object).id).toMatch(id);
});

describe("catalogue", () => {
  it("resolves the alias and names unknown models", () => {
    expect(catalogueEntry("iphone-17-pro").id).toBe("iphone-17-pro-max");
    expect(() => catalogueEntry("nokia-3310")).toThrow("Unknown 3D model: nokia-3310");
  });

  it("every model of the document is in the catalogue", () => {
    for (const entry of CATALOGUE) expect(materialNamesOf(entry)).toEqual(expect.arrayContaining(entry.screenMaterialNames));
    expect(CATALOGUE.map((e) => e.platform)).toEqual(["iPhone", "iPhone", "iPhone", "iPhone", "Android", "Mac", "Windows"]);
  });
});

describe("looks and effects", () => {
  it("Neon then Pastel leave 4, then 2 lights, keeping the floor height", () => {
    const start = { ...studio(), stage: { ...studio().stage, positionY: -1.25 }, lights: [newLight(), newLight(), newLight()] };
    const neon = applyLook(start, "neon");
    expect(neon.lights).toHaveLength(4);
    expect(neon.stage).toMatchObject({ type: "reflective", positionY: -1.25 });
    const pastel = applyLook(neon, "pastel");
    expect(pastel.lights).toHaveLength(2);
    expect(pastel.stage).toMatchObject({ type: "shadow", positionY: -1.25 });
    expect(pastel.objects).toBe(start.objects);
    expect(validateScene(pastel).success).toBe(true);
  });

  it("every look gives a valid scene", () => {
    for (const id of ["studio-dark", "studio-light", "mirror", "midnight", "sunset", "pastel", "neon", "spotlight"]) {
      expect(validateScene(applyLook(studio(), id)).success, id).toBe(true);
    }
  });

  it("a new Glitch is enabled with strength 0.3 and columns 0.05; every default fits its sliders", () => {
    expect(newEffect("glitch")).toMatchObject({ type: "glitch", enabled: true, strength: 0.3, columns: 0.05 });
    expect(effectDefinition("glitch").label).toBe("Glitch");
    const scene = { ...studio(), effects: EFFECT_DEFINITIONS.map((d) => newEffect(d.type)) };
    expect(validateScene(scene).success).toBe(true);
  });
});
