import { normalizeHex } from "../kit/color";

export type SplashMode = "native" | "custom";
export type BrandAlign = "left" | "center" | "right";

export interface SplashBrand {
  text?: string;
  color: string;
  darkColor: string;
  fontFamily?: string;
  fontWeight?: number;
  fontSize?: number;
  align?: BrandAlign;
  imageAssetId?: string;
}

export interface SplashSettings {
  mode: SplashMode;
  logoAssetId?: string;
  darkLogoAssetId?: string;
  rounded: boolean;
  logoSize: number;
  tabletLogoSize: number;
  logoX?: number;
  logoY?: number;
  background: string;
  darkMode: boolean;
  darkBackground: string;
  iconBackground?: string;
  darkIconBackground?: string;
  brand?: SplashBrand;
}

export const DEFAULT_SPLASH: SplashSettings = {
  mode: "native",
  rounded: true,
  logoSize: 120,
  tabletLogoSize: 160,
  background: "#ffffff",
  darkMode: false,
  darkBackground: "#000000",
};

export const LOGO_SIZE = { min: 48, max: 240, step: 4 };
export const TABLET_LOGO_SIZE = { min: 64, max: 320, step: 4 };
export const BRAND_SIZE = { min: 10, max: 32, step: 1 };
export const BRAND_TEXT_MAX = 40;
export const LOGO_RADIUS = 0.2237;
export const OFFSET_LIMIT = 50;

const SETTING_KEYS: readonly (keyof SplashSettings)[] = [
  "mode",
  "logoAssetId",
  "darkLogoAssetId",
  "rounded",
  "logoSize",
  "tabletLogoSize",
  "logoX",
  "logoY",
  "background",
  "darkMode",
  "darkBackground",
  "iconBackground",
  "darkIconBackground",
  "brand",
];

/** The settings as "splash:save" takes them: only the known keys with a value, the brand without empty fields. */
export function settingsToSave(settings: SplashSettings): Record<string, unknown> {
  const out: Record<string, unknown> = {};
  for (const key of SETTING_KEYS) {
    const value = settings[key];
    if (value === undefined || value === null) continue;
    if (key === "brand") {
      const brand: Record<string, unknown> = {};
      for (const [k, v] of Object.entries(value as SplashBrand)) if (v !== undefined && v !== null && v !== "") brand[k] = v;
      out.brand = brand;
    } else {
      out[key] = value;
    }
  }
  return out;
}

/** The defaults overlaid with a saved record, the record's own fields dropped. */
export function settingsFromRecord(record: Record<string, unknown>): SplashSettings {
  const merged: Record<string, unknown> = { ...DEFAULT_SPLASH };
  for (const key of SETTING_KEYS) if (record[key] !== undefined && record[key] !== null) merged[key] = record[key];
  return merged as unknown as SplashSettings;
}

export type SplashSetup =
  | { kind: "expo"; appJsonPath: string; dir: string; lightOnly: boolean }
  | { kind: "flutter"; dir: string; hasPackage: boolean }
  | { kind: "ios"; storyboardPath: string; catalogPath: string }
  | { kind: "none" };

export const SETUP_LABELS: Record<SplashSetup["kind"], string> = { expo: "Expo", flutter: "Flutter", ios: "iOS", none: "" };

export interface Capabilities {
  brand: boolean;
  brandAlign: boolean;
  iconCircle: boolean;
  ipadSize: boolean;
  darkMode: boolean;
  android: boolean;
  ios: boolean;
}

export function capabilities(setup: SplashSetup): Capabilities {
  const expo = setup.kind === "expo";
  return {
    brand: !expo,
    brandAlign: !expo,
    iconCircle: setup.kind === "flutter" || setup.kind === "none",
    ipadSize: setup.kind !== "flutter",
    darkMode: !(setup.kind === "expo" && setup.lightOnly),
    android: setup.kind !== "ios",
    ios: true,
  };
}

export interface ScanFile {
  path: string;
  content: string;
}

export interface SplashScanResult {
  appJson: ScanFile[];
  appConfig: string[];
  pubspec: ScanFile[];
  splashYaml: ScanFile[];
  storyboards: ScanFile[];
  assetCatalogs: string[];
}

const dirOf = (path: string) => (path.includes("/") ? path.slice(0, path.lastIndexOf("/")) : "");
const segments = (path: string) => path.split("/").filter((s) => s !== "");

function isObject(value: unknown): value is Record<string, unknown> {
  return typeof value === "object" && value !== null && !Array.isArray(value);
}

function parseJson(text: string): unknown {
  try {
    return JSON.parse(text);
  } catch {
    return undefined;
  }
}

/** What kind of app the folder holds; the first match wins. */
export function detectSetup(scan: SplashScanResult): SplashSetup {
  for (const file of scan.appJson) {
    const json = parseJson(file.content);
    if (isObject(json) && isObject(json.expo)) {
      return { kind: "expo", appJsonPath: file.path, dir: dirOf(file.path), lightOnly: json.expo.userInterfaceStyle === "light" };
    }
  }
  for (const file of scan.pubspec) {
    if (/^\s*flutter:/m.test(file.content)) {
      return { kind: "flutter", dir: dirOf(file.path), hasPackage: file.content.includes("flutter_native_splash") };
    }
  }
  for (const storyboard of scan.storyboards) {
    const folder = segments(dirOf(storyboard.path));
    let best: string | null = null;
    let bestShared = -1;
    for (const catalog of scan.assetCatalogs) {
      const parts = segments(catalog);
      let shared = 0;
      while (shared < folder.length && shared < parts.length && folder[shared] === parts[shared]) shared++;
      if (shared > bestShared) {
        best = catalog;
        bestShared = shared;
      }
    }
    if (best !== null) return { kind: "ios", storyboardPath: storyboard.path, catalogPath: best };
  }
  return { kind: "none" };
}

const VALID_COLOR = /^#[0-9a-fA-F]{6}$/;
const joinPath = (...parts: string[]) => parts.filter((p) => p !== "").join("/");

/** An image path of the app's configuration, joined to the app folder; our own output is ignored. */
function appImage(dir: string, path: string): string | null {
  const joined = joinPath(dir, path.replace(/^\.\//, ""));
  return joined.includes("assets/splash/") ? null : joined;
}

export interface CurrentSplash {
  images: string[];
  background?: string;
}

/** The images and background of the splash the app has today. */
export function currentSplash(setup: SplashSetup, scan: SplashScanResult): CurrentSplash {
  const images: string[] = [];
  let background: string | undefined;
  const take = (dir: string, image: unknown, color: unknown) => {
    if (typeof image === "string") {
      const path = appImage(dir, image);
      if (path) images.push(path);
    }
    if (background === undefined && typeof color === "string" && VALID_COLOR.test(color)) background = color.toLowerCase();
  };
  if (setup.kind === "expo") {
    const file = scan.appJson.find((f) => f.path === setup.appJsonPath);
    const json = file ? parseJson(file.content) : undefined;
    const expo = isObject(json) && isObject(json.expo) ? json.expo : {};
    const plugins = Array.isArray(expo.plugins) ? expo.plugins : [];
    const entry = plugins.find((p) => Array.isArray(p) && p[0] === "expo-splash-screen") as unknown[] | undefined;
    const options = entry && isObject(entry[1]) ? entry[1] : null;
    if (options) take(setup.dir, options.image, options.backgroundColor);
    if (isObject(expo.splash)) take(setup.dir, expo.splash.image, expo.splash.backgroundColor);
  } else if (setup.kind === "flutter") {
    const yaml = scan.splashYaml.find((f) => f.path === joinPath(setup.dir, "flutter_native_splash.yaml"));
    const lines = yaml ? yaml.content.split(/\r?\n/) : [];
    const image = lines.map((l) => /^ {2}image:\s*["']?([^\s"'#]+)/.exec(l)).find((m) => m);
    const color = lines.map((l) => /^ {2}color:\s*["']?(#[0-9a-fA-F]{6})["']?\s*(#.*)?$/.exec(l)).find((m) => m);
    take(setup.dir, image?.[1], color?.[1]);
  }
  return background === undefined ? { images } : { images, background };
}

/** A colour counts as light when its weighted brightness is above 0.6. */
export function isLightColor(hex: string): boolean {
  const value = normalizeHex(hex);
  if (!value) return true;
  const [r, g, b] = [1, 3, 5].map((i) => parseInt(value.slice(i, i + 2), 16)) as [number, number, number];
  return (0.299 * r + 0.587 * g + 0.114 * b) / 255 > 0.6;
}

export const circleColorFor = (background: string) => (isLightColor(background) ? "#e2e8f0" : "#334155");
export const brandColorFor = (background: string) => (isLightColor(background) ? "#0f172a" : "#ffffff");

export type PreviewDeviceId = "iphone" | "ipad" | "android" | "android-tablet";

export interface PreviewDevice {
  id: PreviewDeviceId;
  label: string;
  platform: "ios" | "android";
  tablet: boolean;
  width: number;
  height: number;
  radius: number;
}

export const PREVIEW_DEVICES: readonly PreviewDevice[] = [
  { id: "iphone", label: "iPhone", platform: "ios", tablet: false, width: 393, height: 852, radius: 55 },
  { id: "ipad", label: "iPad", platform: "ios", tablet: true, width: 820, height: 1180, radius: 18 },
  { id: "android", label: "Android", platform: "android", tablet: false, width: 412, height: 915, radius: 40 },
  { id: "android-tablet", label: "Android tablet", platform: "android", tablet: true, width: 800, height: 1280, radius: 16 },
];

/** The preview devices a setup offers. */
export const offeredPreviewDevices = (caps: Capabilities) =>
  PREVIEW_DEVICES.filter((d) => d.platform === "ios" || caps.android).map((d) => d.id);

const TARGET_DEVICES: Record<string, PreviewDeviceId> = {
  "iphone-69-portrait": "iphone",
  "ipad-13-portrait": "ipad",
  "play-phone": "android",
  "play-tablet-7": "android-tablet",
  "play-tablet-10": "android-tablet",
};

/** The devices shown before the user chose any, from the project's targets. */
export function defaultPreviewDevices(targets: readonly string[] | undefined): PreviewDeviceId[] {
  if (!targets || targets.length === 0) return ["iphone", "android"];
  const found = PREVIEW_DEVICES.map((d) => d.id).filter((id) => targets.some((t) => TARGET_DEVICES[t] === id));
  return found.length > 0 ? found : ["iphone"];
}

/** The devices to show: the chosen ones that are offered, else the first offered one. */
export function shownPreviewDevices(chosen: readonly PreviewDeviceId[], offered: readonly PreviewDeviceId[]): PreviewDeviceId[] {
  const shown = offered.filter((id) => chosen.includes(id));
  return shown.length > 0 ? shown : offered.slice(0, 1);
}

export const DEVICE_GAP = 48;
export const LABEL_ROOM = 28;

/** One scale for all shown devices, so they stand side by side in the area. */
export function previewScale(areaWidth: number, areaHeight: number, devices: readonly PreviewDevice[]): number {
  if (devices.length === 0) return 1;
  const widths = devices.reduce((sum, d) => sum + d.width, 0);
  const tallest = Math.max(...devices.map((d) => d.height));
  return Math.max(0.05, Math.min((areaWidth - DEVICE_GAP * (devices.length - 1)) / widths, (areaHeight - LABEL_ROOM) / tallest));
}

const clampOffset = (v: number) => Math.min(OFFSET_LIMIT, Math.max(-OFFSET_LIMIT, Math.round(v)));

/** The offsets after dragging the logo by (dx, dy) screen pixels over a logo drawn `side` pixels wide. */
export function dragOffsets(start: { x: number; y: number }, dx: number, dy: number, side: number): { x: number; y: number } {
  return { x: clampOffset(start.x + (dx / side) * 100), y: clampOffset(start.y + (dy / side) * 100) };
}

/** The colour of a picture's top-left pixel (RGBA), or nothing when it is mostly transparent. */
export function cornerBackground(rgba: ArrayLike<number>): string | undefined {
  if ((rgba[3] ?? 0) < 200) return undefined;
  const hex = (v: number) => v.toString(16).padStart(2, "0");
  return `#${hex(rgba[0]!)}${hex(rgba[1]!)}${hex(rgba[2]!)}`;
}
