// The device models the studio places in scenes: which materials of each model file are the
// screen, the cover glass, the body and the parts the user may recolour, and how the file is
// turned, scaled and textured. The files are made by scripts/make-studio-files.mjs.

export type Platform = "iPhone" | "Android" | "Mac" | "Windows";
export type Axis = "+x" | "-x" | "+y" | "-y" | "+z" | "-z";

export interface CatalogueEntry {
  id: string;
  name: string;
  platform: Platform;
  /** The model file's name among the studio files. */
  file: string;
  screenMaterialNames: string[];
  coverGlassMaterialNames: string[];
  hiddenMaterialNames: string[];
  bodyMaterialNames: string[];
  bodyColor: string;
  screenTextureFlipX: boolean;
  screenTextureFlipY: boolean;
  screenUvProjection?: [Axis, Axis];
  screenDoubleSided?: boolean;
  normalizedHeight: number;
  rotationCorrection: [number, number, number];
  editableMaterials: { name: string; label: string }[];
  /** glTF extensions the file uses. */
  extensions: string[];
}

const parts = (...pairs: [string, string][]) => pairs.map(([name, label]) => ({ name, label }));
const PI = Math.PI;

export const CATALOGUE: readonly CatalogueEntry[] = [
  {
    id: "iphone-15",
    name: "iPhone 15",
    platform: "iPhone",
    file: "iphone_15_old.glb",
    screenMaterialNames: ["disp"],
    coverGlassMaterialNames: ["glass"],
    hiddenMaterialNames: [],
    bodyMaterialNames: ["frame", "back", "ant"],
    bodyColor: "#cccccc",
    screenTextureFlipX: false,
    screenTextureFlipY: false,
    normalizedHeight: 5,
    rotationCorrection: [0, 0, 0],
    editableMaterials: parts(
      ["frame", "Frame"],
      ["back", "Back panel"],
      ["bezel", "Bezel"],
      ["ant", "Antenna lines"],
      ["logo", "Logo"],
      ["cam-mat", "Camera housing"],
      ["cam_glass", "Camera glass"],
    ),
    extensions: [],
  },
  {
    id: "iphone-15-pro",
    name: "iPhone 15 Pro",
    platform: "iPhone",
    file: "iphone_15_pro.glb",
    screenMaterialNames: ["pIJKfZsazmcpEiU"],
    coverGlassMaterialNames: ["zFdeDaGNRwzccye"],
    hiddenMaterialNames: [],
    bodyMaterialNames: ["eShKpuMNVJTRrgg", "eHgELfGhsUorIYR", "oZRkkORNzkufnGD", "yhcAXNGcJWCqtIS"],
    bodyColor: "#8f8f8f",
    screenTextureFlipX: false,
    screenTextureFlipY: true,
    normalizedHeight: 5,
    rotationCorrection: [0, PI, 0],
    editableMaterials: parts(
      ["eShKpuMNVJTRrgg", "Frame"],
      ["eHgELfGhsUorIYR", "Frame band"],
      ["oZRkkORNzkufnGD", "Back panel"],
      ["yhcAXNGcJWCqtIS", "Back glass"],
      ["dxCVrUCvYhjVxqy", "Buttons"],
      ["fkUApOHLQsMUdfd", "Camera housing"],
    ),
    extensions: ["KHR_materials_emissive_strength"],
  },
  {
    id: "iphone-17-pro-max",
    name: "iPhone 17 Pro Max",
    platform: "iPhone",
    file: "iphone_17_pro_max.glb",
    screenMaterialNames: ["BsXHDwLKqtDOfrW"],
    coverGlassMaterialNames: ["LqxrKBoiOXSOFqs"],
    hiddenMaterialNames: [],
    bodyMaterialNames: [
      "SLmJkLdkhbbuEfG",
      "sJxAokqqlZYuwzy",
      "SMUhrjUPCjJkPUK",
      "awYxKfiOpRgQIxD",
      "YQFhPSFSryEqJMp",
      "VXTclbUnoLmmPoD",
      "nwfiSfJrPZRLBAj",
      "hiWLrxfkqoGxruc",
      "ybSvSfarxzoBKlb",
      "ooxVuxObmmqIeuh",
      "iAKEWdNafBldSCV",
      "PJgHvfOhNXkxvzq",
    ],
    bodyColor: "#fb7c4a",
    screenTextureFlipX: false,
    screenTextureFlipY: false,
    normalizedHeight: 5,
    rotationCorrection: [0, 0, 0],
    editableMaterials: parts(
      ["SLmJkLdkhbbuEfG", "Unibody frame"],
      ["sJxAokqqlZYuwzy", "Back glass"],
      ["SMUhrjUPCjJkPUK", "Back panel"],
      ["JKTmNomFyvfvVAj", "Camera ring"],
      ["AYSuIKiLIvlGvvQ", "Camera lens"],
      ["QEOvfSZiwySWiUk", "Buttons"],
      ["uFgsppDNoPNkBqW", "Inner shell"],
    ),
    extensions: ["KHR_materials_clearcoat", "KHR_materials_emissive_strength", "KHR_materials_specular", "KHR_materials_transmission"],
  },
  {
    id: "iphone-air",
    name: "iPhone Air",
    platform: "iPhone",
    file: "iphone_air.glb",
    screenMaterialNames: ["Glass_-_Heavy_Color"],
    coverGlassMaterialNames: [],
    hiddenMaterialNames: [],
    bodyMaterialNames: ["Aluminum_-_Anodized_Glossy_Blue", "Steel_-_Satin", "Steel_-_Satin_1", "Plastic_-_Translucent_Matte_Blue"],
    bodyColor: "#dce6ef",
    screenTextureFlipX: false,
    screenTextureFlipY: false,
    screenUvProjection: ["-z", "-y"],
    normalizedHeight: 5,
    rotationCorrection: [0, -PI / 2, 0],
    editableMaterials: parts(
      ["Aluminum_-_Anodized_Glossy_Blue", "Frame"],
      ["Plastic_-_Translucent_Matte_Blue", "Back panel"],
      ["Steel_-_Satin", "Inner plate"],
      ["Steel_-_Satin_1", "Camera plateau"],
      ["Glass_-_Medium_Color", "Camera glass"],
      ["Glass_Blue", "Camera lens"],
      ["Glass_-_Frosted_Light", "Flash"],
    ),
    extensions: [],
  },
  {
    id: "galaxy-s21-ultra",
    name: "Galaxy S21 Ultra",
    platform: "Android",
    file: "galaxy_s21_ultra.glb",
    screenMaterialNames: ["Screen"],
    coverGlassMaterialNames: [],
    hiddenMaterialNames: [],
    bodyMaterialNames: ["BodyFrame", "Back"],
    bodyColor: "#2b2b2d",
    screenTextureFlipX: false,
    screenTextureFlipY: false,
    screenUvProjection: ["-x", "-y"],
    screenDoubleSided: true,
    normalizedHeight: 5,
    rotationCorrection: [0, PI, 0],
    editableMaterials: parts(["BodyFrame", "Frame"], ["Back", "Back panel"], ["ScreenBezel", "Bezel"], ["CameraModule", "Camera housing"]),
    extensions: [],
  },
  {
    id: "macbook-pro-14",
    name: 'MacBook Pro 14"',
    platform: "Mac",
    file: "macbook_pro_14.glb",
    screenMaterialNames: ["UpOvKwLUUXPmnPU"],
    coverGlassMaterialNames: [],
    hiddenMaterialNames: [],
    bodyMaterialNames: ["zqeFZcIteZtOShc", "hPcehRUjcLAosED", "pZbDFXVUkfRwjmQ"],
    bodyColor: "#e3e4e6",
    screenTextureFlipX: false,
    screenTextureFlipY: false,
    screenUvProjection: ["+x", "-y"],
    normalizedHeight: 3.4,
    rotationCorrection: [0, 0, 0],
    editableMaterials: parts(["zqeFZcIteZtOShc", "Lid"], ["hPcehRUjcLAosED", "Base"], ["SELuppcPLrlTpBi", "Bezel"], ["zWLcvvnJhbcTEtJ", "Keys"]),
    extensions: [],
  },
  {
    id: "laptop-dell-xps",
    name: "Windows laptop",
    platform: "Windows",
    file: "laptop_dell_xps.glb",
    screenMaterialNames: ["wallpeper"],
    coverGlassMaterialNames: [],
    hiddenMaterialNames: [],
    bodyMaterialNames: ["color", "color.001"],
    bodyColor: "#a8a8a8",
    screenTextureFlipX: false,
    screenTextureFlipY: false,
    screenUvProjection: ["-z", "-y"],
    screenDoubleSided: true,
    normalizedHeight: 3.3,
    rotationCorrection: [0, -PI / 2, 0],
    editableMaterials: parts(["color", "Base"], ["color.001", "Lid"], ["screen_border", "Bezel"], ["keyboard", "Keyboard"]),
    extensions: ["KHR_materials_specular"],
  },
];

export const PLATFORM_ORDER: readonly Platform[] = ["iPhone", "Android", "Mac", "Windows"];

const ALIASES: Record<string, string> = { "iphone-17-pro": "iphone-17-pro-max" };

/** The entry of a model identifier, aliases resolved. */
export function catalogueEntry(id: string): CatalogueEntry {
  const entry = CATALOGUE.find((e) => e.id === (ALIASES[id] ?? id));
  if (!entry) throw new Error(`Unknown 3D model: ${id}`);
  return entry;
}

/** Every material name a model file carries for its row. */
export function materialNamesOf(entry: CatalogueEntry): string[] {
  return [
    ...new Set([
      ...entry.screenMaterialNames,
      ...entry.coverGlassMaterialNames,
      ...entry.bodyMaterialNames,
      ...entry.editableMaterials.map((p) => p.name),
    ]),
  ];
}

export const QUICK_DEVICES = [
  { modelId: "iphone-15", name: "iPhone 15", label: "iPhone" },
  { modelId: "galaxy-s21-ultra", name: "Galaxy S21 Ultra", label: "Android phone" },
  { modelId: "macbook-pro-14", name: 'MacBook Pro 14"', label: "MacBook" },
  { modelId: "laptop-dell-xps", name: "Windows laptop", label: "Windows laptop" },
] as const;

// The studio files sit in "studio3d/" at the root of the built interface, beside the bundle's
// "assets/" folder, so they are found from this module's own address on any page.
const moduleUrl = import.meta.url;

export const studioFileUrl = (file: string) => new URL(`../studio3d/${file}`, moduleUrl).href;

export const STUDIO_FONTS = {
  flatBold: "InterBold.ttf",
  flatRegular: "InterVariable.ttf",
  extrudedBold: "InterBold.typeface.json",
  extrudedRegular: "InterRegular.typeface.json",
} as const;
