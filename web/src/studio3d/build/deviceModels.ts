// Procedural device models for the studio, written as glTF binaries at build time. Each model
// is built facing +z with +y up (rounded body, back panel, bezel, screen, cover glass, camera,
// keys, an open laptop lid) and then turned by the inverse of its catalogue row's rotation, so
// the row's rotation, flip and UV projection bring an upright, unmirrored screenshot to +z.
import { Document, NodeIO, type Extension, type Material, type Mesh } from "@gltf-transform/core";
import {
  KHRMaterialsClearcoat,
  KHRMaterialsEmissiveStrength,
  KHRMaterialsSpecular,
  KHRMaterialsTransmission,
} from "@gltf-transform/extensions";
import {
  BoxGeometry,
  BufferGeometry,
  CylinderGeometry,
  Euler,
  ExtrudeGeometry,
  Matrix4,
  Shape,
  ShapeGeometry,
} from "three";
import { CATALOGUE, type CatalogueEntry } from "../catalogue";

type Part = { geometry: BufferGeometry; material: string };

function roundedRect(w: number, h: number, r: number): Shape {
  const s = new Shape();
  const x = -w / 2;
  const y = -h / 2;
  s.moveTo(x + r, y);
  s.lineTo(x + w - r, y);
  s.quadraticCurveTo(x + w, y, x + w, y + r);
  s.lineTo(x + w, y + h - r);
  s.quadraticCurveTo(x + w, y + h, x + w - r, y + h);
  s.lineTo(x + r, y + h);
  s.quadraticCurveTo(x, y + h, x, y + h - r);
  s.lineTo(x, y + r);
  s.quadraticCurveTo(x, y, x + r, y);
  return s;
}

/** A rounded slab centred on the origin, `depth` thick along z. */
function slab(w: number, h: number, depth: number, r: number): BufferGeometry {
  const bevel = Math.min(depth * 0.3, r * 0.5);
  const g = new ExtrudeGeometry(roundedRect(w - 2 * bevel, h - 2 * bevel, Math.max(r - bevel, 0.001)), {
    depth: depth - 2 * bevel,
    bevelEnabled: true,
    bevelThickness: bevel,
    bevelSize: bevel,
    bevelSegments: 3,
    curveSegments: 8,
  });
  g.translate(0, 0, -(depth - 2 * bevel) / 2);
  return g;
}

/** A flat rounded rectangle facing +z (or −z) at depth z. */
function plate(w: number, h: number, r: number, z: number, facing: 1 | -1 = 1): BufferGeometry {
  const g = new ShapeGeometry(roundedRect(w, h, r), 8);
  if (facing === -1) g.rotateY(Math.PI);
  g.translate(0, 0, z);
  return g;
}

/** The screen: a rounded rectangle facing +z whose texture coordinates put the picture upright. */
function screen(w: number, h: number, r: number, z: number, flipY: boolean): BufferGeometry {
  const g = plate(w, h, r, z);
  const pos = g.getAttribute("position");
  const uv = g.getAttribute("uv");
  for (let i = 0; i < pos.count; i += 1) {
    const u = (pos.getX(i) + w / 2) / w;
    const v = (pos.getY(i) + h / 2) / h;
    uv.setXY(i, u, flipY ? v : 1 - v);
  }
  return g;
}

function disc(radius: number, depth: number, x: number, y: number, z: number): BufferGeometry {
  const g = new CylinderGeometry(radius, radius, depth, 24);
  g.rotateX(Math.PI / 2);
  g.translate(x, y, z);
  return g;
}

function box(w: number, h: number, d: number, x: number, y: number, z: number): BufferGeometry {
  const g = new BoxGeometry(w, h, d);
  g.translate(x, y, z);
  return g;
}

interface PhoneNames {
  frame: string;
  back: string;
  screen: string;
  glass?: string;
  bezel?: string;
  housing?: string;
  lenses?: string;
  /** Every other material of the row, each given a small part of its own (buttons, rings, details). */
  details: string[];
}

interface PhoneShape {
  width: number;
  height: number;
  depth: number;
  radius: number;
  cameras: number;
}

function phone(shape: PhoneShape, names: PhoneNames, flipY: boolean): Part[] {
  const { width: w, height: h, depth: d, radius: r } = shape;
  const front = d / 2;
  const inset = 0.035;
  const parts: Part[] = [
    { geometry: slab(w, h, d * 0.96, r), material: names.frame },
    { geometry: plate(w - 0.02, h - 0.02, r - 0.01, -d / 2 - 0.001, -1), material: names.back },
    { geometry: screen(w - 2 * inset, h - 2 * inset, r - inset, front + 0.002, flipY), material: names.screen },
  ];
  if (names.bezel) parts.push({ geometry: plate(w - 0.01, h - 0.01, r - 0.005, front + 0.001), material: names.bezel });
  if (names.glass) parts.push({ geometry: plate(w - 0.012, h - 0.012, r - 0.006, front + 0.004), material: names.glass });
  const camX = -w / 2 + 0.2;
  const camY = h / 2 - 0.2;
  const back = -d / 2 - 0.002;
  if (names.housing) {
    const g = slab(0.32, 0.32, 0.03, 0.07);
    g.translate(camX, camY, back - 0.012);
    parts.push({ geometry: g, material: names.housing });
  }
  if (names.lenses) {
    for (let i = 0; i < shape.cameras; i += 1) {
      parts.push({ geometry: disc(0.055, 0.03, camX - 0.07 + (i % 2) * 0.14, camY + 0.07 - Math.floor(i / 2) * 0.14, back - 0.03), material: names.lenses });
    }
  }
  names.details.forEach((name, i) => {
    // Side buttons down the right edge, then small plates on the back.
    const y = h / 2 - 0.3 - i * 0.1;
    const geometry = i < 6 ? box(0.012, 0.07, d * 0.5, w / 2 + 0.004, y, 0) : disc(0.03, 0.006, w / 2 - 0.15, -h / 2 + 0.15 + (i - 6) * 0.08, back - 0.003);
    parts.push({ geometry, material: name });
  });
  return parts;
}

interface LaptopNames {
  base: string;
  lid: string;
  screen: string;
  bezel: string;
  keys: string;
  details: string[];
}

function laptop(names: LaptopNames, flipY: boolean): Part[] {
  const w = 3.1;
  const depth = 2.15;
  const t = 0.06;
  const lidH = 2.0;
  const tilt = (15 * Math.PI) / 180;
  const parts: Part[] = [];
  // Base: lying flat, front edge toward +z.
  const base = slab(w, depth, t, 0.08);
  base.rotateX(-Math.PI / 2);
  parts.push({ geometry: base, material: names.base });
  for (let row = 0; row < 5; row += 1) {
    for (let col = 0; col < 13; col += 1) {
      const key = box(0.17, 0.012, 0.15, -1.2 + col * 0.2, t / 2 + 0.006, -0.85 + row * 0.19);
      parts.push({ geometry: key, material: names.keys });
    }
  }
  // Lid: hinged at the back edge, leaning back by `tilt`.
  const lid = (g: BufferGeometry) => {
    g.translate(0, lidH / 2, 0);
    g.rotateX(-tilt);
    g.translate(0, t / 2, -depth / 2 + t / 2);
    return g;
  };
  parts.push({ geometry: lid(slab(w, lidH, t * 0.7, 0.08)), material: names.lid });
  parts.push({ geometry: lid(plate(w - 0.02, lidH - 0.02, 0.07, t * 0.35 + 0.001)), material: names.bezel });
  parts.push({ geometry: lid(screen(w - 0.16, lidH - 0.2, 0.02, t * 0.35 + 0.003, flipY)), material: names.screen });
  names.details.forEach((name, i) => {
    parts.push({ geometry: box(0.3, 0.02, 0.2, -1 + i * 0.5, -t / 2 - 0.01, depth / 2 - 0.3), material: name });
  });
  return parts;
}

const rest = (entry: CatalogueEntry, used: (string | undefined)[]) => {
  const taken = new Set(used.filter(Boolean));
  return [...new Set([...entry.bodyMaterialNames, ...entry.editableMaterials.map((p) => p.name)])].filter((n) => !taken.has(n));
};

/** The parts of each model, by catalogue identifier. */
function partsOf(entry: CatalogueEntry): Part[] {
  const flip = entry.screenTextureFlipY;
  const screenName = entry.screenMaterialNames[0]!;
  const glass = entry.coverGlassMaterialNames[0];
  const named = (frame: string, back: string, bezel?: string, housing?: string, lenses?: string): PhoneNames => ({
    frame,
    back,
    screen: screenName,
    glass,
    bezel,
    housing,
    lenses,
    details: rest(entry, [frame, back, bezel, housing, lenses, screenName, glass]),
  });
  switch (entry.id) {
    case "iphone-15":
      return phone({ width: 1.43, height: 2.94, depth: 0.156, radius: 0.2, cameras: 2 }, named("frame", "back", "bezel", "cam-mat", "cam_glass"), flip);
    case "iphone-15-pro":
      return phone({ width: 1.41, height: 2.93, depth: 0.166, radius: 0.2, cameras: 3 }, named("eShKpuMNVJTRrgg", "oZRkkORNzkufnGD", undefined, "fkUApOHLQsMUdfd"), flip);
    case "iphone-17-pro-max":
      return phone({ width: 1.56, height: 3.26, depth: 0.175, radius: 0.22, cameras: 3 }, named("SLmJkLdkhbbuEfG", "SMUhrjUPCjJkPUK", undefined, "JKTmNomFyvfvVAj", "AYSuIKiLIvlGvvQ"), flip);
    case "iphone-air":
      return phone({ width: 1.5, height: 3.12, depth: 0.11, radius: 0.22, cameras: 1 }, named("Aluminum_-_Anodized_Glossy_Blue", "Plastic_-_Translucent_Matte_Blue", undefined, "Steel_-_Satin_1", "Glass_Blue"), flip);
    case "galaxy-s21-ultra":
      return phone({ width: 1.51, height: 3.3, depth: 0.178, radius: 0.12, cameras: 4 }, named("BodyFrame", "Back", "ScreenBezel", "CameraModule"), flip);
    case "macbook-pro-14":
      return laptop({ base: "hPcehRUjcLAosED", lid: "zqeFZcIteZtOShc", screen: screenName, bezel: "SELuppcPLrlTpBi", keys: "zWLcvvnJhbcTEtJ", details: rest(entry, ["hPcehRUjcLAosED", "zqeFZcIteZtOShc", "SELuppcPLrlTpBi", "zWLcvvnJhbcTEtJ"]) }, flip);
    case "laptop-dell-xps":
      return laptop({ base: "color", lid: "color.001", screen: screenName, bezel: "screen_border", keys: "keyboard", details: [] }, flip);
    default:
      throw new Error(`No model is built for ${entry.id}`);
  }
}

function materialFor(doc: Document, entry: CatalogueEntry, name: string): Material {
  const m = doc.createMaterial(name);
  const hex = (text: string) => {
    const v = parseInt(text.slice(1), 16);
    return [((v >> 16) & 255) / 255, ((v >> 8) & 255) / 255, (v & 255) / 255];
  };
  if (entry.screenMaterialNames.includes(name)) {
    m.setBaseColorFactor([0, 0, 0, 1]).setMetallicFactor(0).setRoughnessFactor(0.2);
    if (entry.extensions.includes("KHR_materials_emissive_strength")) {
      m.setEmissiveFactor([0.02, 0.02, 0.02]);
      const ext = doc.getRoot().listExtensionsUsed().find((e) => e.extensionName === "KHR_materials_emissive_strength") as KHRMaterialsEmissiveStrength;
      m.setExtension("KHR_materials_emissive_strength", ext.createEmissiveStrength().setEmissiveStrength(1));
    }
  } else if (entry.coverGlassMaterialNames.includes(name)) {
    m.setBaseColorFactor([0.02, 0.02, 0.03, 0.08]).setAlphaMode("BLEND").setMetallicFactor(0).setRoughnessFactor(0.05);
    if (entry.extensions.includes("KHR_materials_transmission")) {
      const ext = doc.getRoot().listExtensionsUsed().find((e) => e.extensionName === "KHR_materials_transmission") as KHRMaterialsTransmission;
      m.setExtension("KHR_materials_transmission", ext.createTransmission().setTransmissionFactor(0.9));
    }
  } else if (entry.bodyMaterialNames.includes(name)) {
    const [r, g, b] = hex(entry.bodyColor);
    // The back sits a little darker than the frame, as on the real devices.
    const shade = /back|oZRk|SMUh|Plastic|Back|hPce|^color$/.test(name) ? 0.8 : 1;
    m.setBaseColorFactor([r! * shade, g! * shade, b! * shade, 1]).setMetallicFactor(0.85).setRoughnessFactor(0.32);
    if (entry.extensions.includes("KHR_materials_clearcoat")) {
      const ext = doc.getRoot().listExtensionsUsed().find((e) => e.extensionName === "KHR_materials_clearcoat") as KHRMaterialsClearcoat;
      m.setExtension("KHR_materials_clearcoat", ext.createClearcoat().setClearcoatFactor(0.5).setClearcoatRoughnessFactor(0.1));
    }
  } else {
    m.setBaseColorFactor([0.08, 0.08, 0.09, 1]).setMetallicFactor(0.4).setRoughnessFactor(0.45);
  }
  if (entry.extensions.includes("KHR_materials_specular") && !entry.screenMaterialNames.includes(name)) {
    const ext = doc.getRoot().listExtensionsUsed().find((e) => e.extensionName === "KHR_materials_specular") as KHRMaterialsSpecular;
    m.setExtension("KHR_materials_specular", ext.createSpecular().setSpecularFactor(0.6));
  }
  return m;
}

const EXTENSIONS: Record<string, new (doc: Document) => Extension> = {
  KHR_materials_clearcoat: KHRMaterialsClearcoat,
  KHR_materials_emissive_strength: KHRMaterialsEmissiveStrength,
  KHR_materials_specular: KHRMaterialsSpecular,
  KHR_materials_transmission: KHRMaterialsTransmission,
};

function addMesh(doc: Document, buffer: ReturnType<Document["createBuffer"]>, name: string, parts: Part[], material: Material): Mesh {
  const mesh = doc.createMesh(name);
  for (const part of parts) {
    const g = part.geometry.index ? part.geometry.toNonIndexed() : part.geometry;
    const prim = doc.createPrimitive().setMaterial(material);
    for (const [attr, gltfName] of [
      ["position", "POSITION"],
      ["normal", "NORMAL"],
      ["uv", "TEXCOORD_0"],
    ] as const) {
      const source = g.getAttribute(attr);
      if (!source) continue;
      const array = new Float32Array(source.count * source.itemSize);
      for (let i = 0; i < source.count; i += 1) for (let c = 0; c < source.itemSize; c += 1) array[i * source.itemSize + c] = source.getComponent(i, c);
      prim.setAttribute(gltfName, doc.createAccessor().setType(source.itemSize === 3 ? "VEC3" : "VEC2").setArray(array).setBuffer(buffer));
    }
    mesh.addPrimitive(prim);
  }
  return mesh;
}

/** The glTF binary of one catalogue entry. */
export async function buildDeviceModel(entry: CatalogueEntry): Promise<Uint8Array> {
  const doc = new Document();
  for (const name of entry.extensions) doc.createExtension(EXTENSIONS[name]!);
  const buffer = doc.createBuffer();
  const parts = partsOf(entry);
  const undo = new Matrix4().makeRotationFromEuler(new Euler(...entry.rotationCorrection)).invert();
  for (const p of parts) p.geometry.applyMatrix4(undo);
  const scene = doc.createScene(entry.id);
  const byMaterial = new Map<string, Part[]>();
  for (const p of parts) byMaterial.set(p.material, [...(byMaterial.get(p.material) ?? []), p]);
  for (const [name, group] of byMaterial) {
    const mesh = addMesh(doc, buffer, name, group, materialFor(doc, entry, name));
    scene.addChild(doc.createNode(name).setMesh(mesh));
  }
  doc.getRoot().setDefaultScene(scene);
  doc.getRoot().getAsset().generator = "Talvoy studio model build";
  return new NodeIO().registerExtensions([KHRMaterialsClearcoat, KHRMaterialsEmissiveStrength, KHRMaterialsSpecular, KHRMaterialsTransmission]).writeBinary(doc);
}

export async function buildDeviceModels(): Promise<Map<string, Uint8Array>> {
  const files = new Map<string, Uint8Array>();
  for (const entry of CATALOGUE) files.set(entry.file, await buildDeviceModel(entry));
  return files;
}
