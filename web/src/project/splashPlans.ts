import { normalizeHex } from "../kit/color";
import { capabilities, type SplashSettings, type SplashSetup } from "./splashModel";

/** Draws the splash pictures; every answer is base64 PNG without a data-URL prefix. */
export interface SplashRenderer {
  logo(options: { dark: boolean; size: number; canvas: number; mask?: number }): Promise<string>;
  brand(options: { dark: boolean; width: number; height: number }): Promise<string>;
  full(options: { tablet: boolean }): Promise<string>;
}

export interface PlanFile {
  path: string;
  base64?: string;
  text?: string;
}

export interface InstallPlan {
  files: PlanFile[];
  changes: string[];
  runFlutterIn?: string;
}

const join = (...parts: string[]) => parts.filter((p) => p !== "").join("/");

/** Collects rendered pictures under "<dir>/assets/splash" and answers how the configuration refers to each. */
function splashImages(dir: string, referencePrefix: string) {
  const folder = join(dir, "assets/splash");
  const files: PlanFile[] = [];
  const image = async (name: string, make: () => Promise<string>) => {
    files.push({ path: join(folder, name), base64: await make() });
    return `${referencePrefix}${name}`;
  };
  return { folder, files, image };
}

/** The settings a plan uses: custom mode takes the design's background and drops dark mode, brand and circles. */
export function settingsForPlan(settings: SplashSettings, customBackground?: string): SplashSettings {
  if (settings.mode !== "custom") return settings;
  const { brand: _brand, iconBackground: _light, darkIconBackground: _dark, ...rest } = settings;
  return { ...rest, background: (customBackground ?? settings.background).slice(0, 7), darkMode: false };
}

function darkState(settings: SplashSettings, setup: SplashSetup) {
  const dark = settings.darkMode && capabilities(setup).darkMode;
  return { dark, darkLogo: dark && Boolean(settings.darkLogoAssetId) };
}

const hasBrand = (settings: SplashSettings) => Boolean(settings.brand && (settings.brand.imageAssetId || settings.brand.text?.trim()));

// ---- Expo ----

type Json = null | boolean | number | string | Json[] | { [key: string]: Json };

const isPlain = (v: Json) => v === null || typeof v !== "object";

/** The longest line holding a non-empty pair of square brackets, at least 80. */
export function lineWidthOf(text: string): number {
  return text.split("\n").reduce((width, line) => (/\[[^\]]+\]/.test(line) ? Math.max(width, line.length) : width), 80);
}

/** JSON laid out one member per line, with short lists of plain values kept on one line. */
export function formatJson(value: Json, width: number): string {
  const write = (v: Json, indent: string, prefix: string): string => {
    if (Array.isArray(v)) {
      if (v.length === 0) return "[]";
      if (v.every(isPlain)) {
        const inline = `[${v.map((x) => JSON.stringify(x)).join(", ")}]`;
        if (indent.length + prefix.length + inline.length + 1 <= width) return inline;
      }
      const inner = `${indent}  `;
      return `[\n${v.map((x) => inner + write(x, inner, "")).join(",\n")}\n${indent}]`;
    }
    if (v !== null && typeof v === "object") {
      const entries = Object.entries(v);
      if (entries.length === 0) return "{}";
      const inner = `${indent}  `;
      return `{\n${entries
        .map(([k, x]) => {
          const key = `${JSON.stringify(k)}: `;
          return inner + key + write(x, inner, key);
        })
        .join(",\n")}\n${indent}}`;
    }
    return JSON.stringify(v);
  };
  return write(value, "", "");
}

export async function expoPlan(
  settings: SplashSettings,
  setup: Extract<SplashSetup, { kind: "expo" }>,
  appJsonText: string,
  render: SplashRenderer,
): Promise<InstallPlan> {
  const { dark, darkLogo } = darkState(settings, setup);
  const { folder, files, image } = splashImages(setup.dir, "./assets/splash/");
  const phone = settings.logoSize;
  const tablet = settings.tabletLogoSize;
  const widest = Math.max(phone, tablet);
  const scaled = (x: number) => Math.round((1024 * x) / widest);
  const androidSize = Math.round((1024 * Math.min(phone, 288)) / 288);
  const mask = Math.round((1024 * 192) / 288);

  const logo = await image("logo.png", () => render.logo({ dark: false, size: androidSize, canvas: 1024, mask }));
  const logoDark = darkLogo ? await image("logo-dark.png", () => render.logo({ dark: true, size: androidSize, canvas: 1024, mask })) : null;

  let ios: Record<string, Json>;
  if (settings.mode === "custom") {
    ios = {
      image: await image("full.png", () => render.full({ tablet: false })),
      tabletImage: await image("full-tablet.png", () => render.full({ tablet: true })),
      resizeMode: "cover",
      enableFullScreenImage_legacy: true,
    };
  } else {
    const iosLogo = await image("logo-ios.png", () => render.logo({ dark: false, size: scaled(phone), canvas: 1024 }));
    const iosDark = darkLogo ? await image("logo-ios-dark.png", () => render.logo({ dark: true, size: scaled(phone), canvas: 1024 })) : null;
    const ipad = tablet !== phone ? await image("logo-ipad.png", () => render.logo({ dark: false, size: scaled(tablet), canvas: 1024 })) : null;
    const ipadDark =
      darkLogo && ipad ? await image("logo-ipad-dark.png", () => render.logo({ dark: true, size: scaled(tablet), canvas: 1024 })) : null;
    ios = { image: iosLogo, imageWidth: widest };
    if (ipad) ios.tabletImage = ipad;
    if (dark) {
      const darkIos: Record<string, Json> = { backgroundColor: settings.darkBackground };
      if (iosDark) darkIos.image = iosDark;
      if (ipadDark) darkIos.tabletImage = ipadDark;
      ios.dark = darkIos;
    }
  }

  const options: Record<string, Json> = { backgroundColor: settings.background, image: logo, imageWidth: 288, resizeMode: "contain" };
  if (dark) options.dark = logoDark ? { backgroundColor: settings.darkBackground, image: logoDark } : { backgroundColor: settings.darkBackground };
  options.ios = ios;

  const source = appJsonText.trim() === "" ? "{}" : appJsonText;
  const document = JSON.parse(source) as Record<string, Json>;
  const expo = (document.expo ?? {}) as Record<string, Json>;
  delete expo.splash;
  for (const platform of ["ios", "android"]) {
    const part = expo[platform];
    if (part && typeof part === "object" && !Array.isArray(part)) delete part.splash;
  }
  const plugins = Array.isArray(expo.plugins) ? expo.plugins : [];
  const entry: Json = ["expo-splash-screen", options];
  const at = plugins.findIndex((p) => p === "expo-splash-screen" || (Array.isArray(p) && p[0] === "expo-splash-screen"));
  if (at >= 0) plugins[at] = entry;
  else plugins.push(entry);
  expo.plugins = plugins;
  document.expo = expo;

  files.push({ path: setup.appJsonPath, text: `${formatJson(document, lineWidthOf(source))}\n` });
  return { files, changes: [setup.appJsonPath, folder] };
}

// ---- Flutter ----

const CARRIED_KEYS = ["fullscreen", "android_screen_orientation", "info_plist_files", "web"];

/**
 * The lines of `key` in the old configuration's splash section: its first line and, for a value
 * written over several lines (a list of Info.plist files), the deeper or list lines that follow.
 */
export function carriedLines(oldYaml: string, key: string): string[] {
  const lines = oldYaml.split(/\r?\n/);
  const start = lines.findIndex((l) => l.startsWith(`  ${key}:`));
  if (start < 0) return [];
  const out = [lines[start]!];
  for (let i = start + 1; i < lines.length; i++) {
    const line = lines[i]!;
    if (/^ {3,}\S/.test(line) || /^ {2}- /.test(line)) out.push(line);
    else break;
  }
  return out;
}

const yamlValue = (v: string | number) => (typeof v === "number" ? String(v) : JSON.stringify(v));
const BRANDING_MODES = { left: "bottomLeft", right: "bottomRight", center: "bottom" } as const;

export async function flutterPlan(
  settings: SplashSettings,
  setup: Extract<SplashSetup, { kind: "flutter" }>,
  oldYaml: string,
  render: SplashRenderer,
): Promise<InstallPlan> {
  const { dark, darkLogo } = darkState(settings, setup);
  const { folder, files, image } = splashImages(setup.dir, "assets/splash/");
  const line = (indent: number, key: string, value: string | number) => `${" ".repeat(indent)}${key}: ${yamlValue(value)}`;
  const logo = settings.logoSize * 4;
  const circle = Boolean(settings.iconBackground);
  const canvas = (circle ? 240 : 288) * 4;
  const mask = (circle ? 160 : 192) * 4;
  const custom = settings.mode === "custom";

  const lines = ["flutter_native_splash:"];
  if (custom) {
    lines.push(line(2, "background_image", await image("full.png", () => render.full({ tablet: false }))));
  } else {
    lines.push(line(2, "color", settings.background));
    lines.push(line(2, "image", await image("logo.png", () => render.logo({ dark: false, size: logo, canvas: logo }))));
  }
  if (dark) {
    lines.push(line(2, "color_dark", settings.darkBackground));
    if (darkLogo && !custom) lines.push(line(2, "image_dark", await image("logo-dark.png", () => render.logo({ dark: true, size: logo, canvas: logo }))));
  }
  let branding: string | null = null;
  let brandingDark: string | null = null;
  if (hasBrand(settings)) {
    branding = await image("brand.png", () => render.brand({ dark: false, width: 800, height: 320 }));
    lines.push(line(2, "branding", branding));
    if (dark) {
      brandingDark = await image("brand-dark.png", () => render.brand({ dark: true, width: 800, height: 320 }));
      lines.push(line(2, "branding_dark", brandingDark));
    }
    lines.push(line(2, "branding_mode", BRANDING_MODES[settings.brand?.align ?? "center"]));
    lines.push(line(2, "branding_bottom_padding", 60));
  }
  for (const key of CARRIED_KEYS) lines.push(...carriedLines(oldYaml, key));

  lines.push("  android_12:");
  lines.push(line(4, "image", await image("logo-android12.png", () => render.logo({ dark: false, size: logo, canvas, mask }))));
  lines.push(line(4, "color", settings.background));
  if (settings.iconBackground) lines.push(line(4, "icon_background_color", settings.iconBackground));
  if (dark) {
    if (darkLogo) lines.push(line(4, "image_dark", await image("logo-android12-dark.png", () => render.logo({ dark: true, size: logo, canvas, mask }))));
    lines.push(line(4, "color_dark", settings.darkBackground));
    const darkCircle = settings.darkIconBackground ?? settings.iconBackground;
    if (darkCircle) lines.push(line(4, "icon_background_color_dark", darkCircle));
  }
  if (branding) lines.push(line(4, "branding", branding));
  if (brandingDark) lines.push(line(4, "branding_dark", brandingDark));

  const yamlPath = join(setup.dir, "flutter_native_splash.yaml");
  files.push({ path: yamlPath, text: `${lines.join("\n")}\n` });
  return { files, changes: [yamlPath, folder], runFlutterIn: setup.dir };
}

// ---- iOS ----

const INFO = { author: "xcode", version: 1 };
const DARK = [{ appearance: "luminosity", value: "dark" }];
const contents = (body: Record<string, unknown>) => `${JSON.stringify({ ...body, info: INFO }, null, 2)}\n`;

function channels(hex: string): [string, string, string] {
  const value = normalizeHex(hex) ?? "#000000";
  return [1, 3, 5].map((i) => (parseInt(value.slice(i, i + 2), 16) / 255).toFixed(3)) as [string, string, string];
}

function colorEntry(hex: string) {
  const [red, green, blue] = channels(hex);
  return { "color-space": "srgb", components: { alpha: "1.000", blue, green, red } };
}

/** A number as Interface Builder writes it: plain decimals. */
const num = (v: number) => String(Math.round(v * 1000) / 1000);

export function launchStoryboard(settings: SplashSettings): string {
  const custom = settings.mode === "custom";
  const brand = !custom && hasBrand(settings);
  const side = settings.logoSize;
  const [red, green, blue] = channels(settings.background);
  const out: string[] = [];
  const add = (level: number, text: string) => out.push(`${"    ".repeat(level)}${text}`);
  add(0, '<?xml version="1.0" encoding="UTF-8"?>');
  add(
    0,
    '<document type="com.apple.InterfaceBuilder3.CocoaTouch.Storyboard.XIB" version="3.0" toolsVersion="23504" targetRuntime="iOS.CocoaTouch" propertyAccessControl="none" useAutolayout="YES" launchScreen="YES" useTraitCollections="YES" useSafeAreas="YES" colorMatched="YES" initialViewController="splash-controller">',
  );
  add(1, '<device id="retina6_12" orientation="portrait" appearance="light"/>');
  add(1, "<dependencies>");
  add(2, '<deployment identifier="iOS"/>');
  add(2, '<plugIn identifier="com.apple.InterfaceBuilder.IBCocoaTouchPlugin" version="23506"/>');
  add(2, '<capability name="Named colors" minToolsVersion="9.0"/>');
  add(2, '<capability name="Safe area layout guides" minToolsVersion="9.0"/>');
  add(2, '<capability name="documents saved in the Xcode 8 format" minToolsVersion="8.0"/>');
  add(1, "</dependencies>");
  add(1, "<scenes>");
  add(2, '<scene sceneID="splash-scene">');
  add(3, "<objects>");
  add(4, '<viewController id="splash-controller" sceneMemberID="viewController">');
  add(5, '<view key="view" contentMode="scaleToFill" id="splash-view">');
  add(6, '<rect key="frame" x="0.0" y="0.0" width="393" height="852"/>');
  add(6, '<autoresizingMask key="autoresizingMask" widthSizable="YES" heightSizable="YES"/>');
  add(6, "<subviews>");
  if (custom) {
    add(
      7,
      '<imageView clipsSubviews="YES" userInteractionEnabled="NO" contentMode="scaleAspectFill" image="SplashFull" translatesAutoresizingMaskIntoConstraints="NO" id="splash-full">',
    );
    add(8, '<rect key="frame" x="0.0" y="0.0" width="393" height="852"/>');
    add(7, "</imageView>");
  } else {
    add(7, '<imageView userInteractionEnabled="NO" contentMode="center" image="SplashLogo" translatesAutoresizingMaskIntoConstraints="NO" id="splash-logo">');
    add(8, `<rect key="frame" x="${num((393 - side) / 2)}" y="${num((852 - side) / 2)}" width="${num(side)}" height="${num(side)}"/>`);
    add(7, "</imageView>");
    if (brand) {
      add(7, '<imageView userInteractionEnabled="NO" contentMode="center" image="SplashBrand" translatesAutoresizingMaskIntoConstraints="NO" id="splash-brand">');
      add(8, '<rect key="frame" x="96.5" y="712" width="200" height="80"/>');
      add(7, "</imageView>");
    }
  }
  add(6, "</subviews>");
  add(6, '<viewLayoutGuide key="safeArea" id="splash-safe-area"/>');
  add(6, '<color key="backgroundColor" name="SplashBackground"/>');
  add(6, "<constraints>");
  const bind = (first: string, attr: string, second: string, id: string, secondAttr = attr) =>
    add(7, `<constraint firstItem="${first}" firstAttribute="${attr}" secondItem="${second}" secondAttribute="${secondAttr}" id="${id}"/>`);
  if (custom) {
    bind("splash-full", "top", "splash-view", "full-top");
    bind("splash-full", "bottom", "splash-view", "full-bottom");
    bind("splash-full", "leading", "splash-view", "full-leading");
    bind("splash-full", "trailing", "splash-view", "full-trailing");
  } else {
    bind("splash-logo", "centerX", "splash-view", "logo-x");
    bind("splash-logo", "centerY", "splash-view", "logo-y");
    if (brand) {
      const align = settings.brand?.align;
      bind("splash-brand", align === "left" ? "leading" : align === "right" ? "trailing" : "centerX", "splash-view", "brand-x");
      add(7, '<constraint firstItem="splash-view" firstAttribute="bottom" secondItem="splash-brand" secondAttribute="bottom" constant="60" id="brand-bottom"/>');
    }
  }
  add(6, "</constraints>");
  add(5, "</view>");
  add(4, "</viewController>");
  add(4, '<placeholder placeholderIdentifier="IBFirstResponder" id="splash-first-responder" userLabel="First Responder" sceneMemberID="firstResponder"/>');
  add(3, "</objects>");
  add(3, '<point key="canvasLocation" x="53" y="375"/>');
  add(2, "</scene>");
  add(1, "</scenes>");
  add(1, "<resources>");
  if (custom) add(2, '<image name="SplashFull" width="430" height="932"/>');
  else {
    add(2, `<image name="SplashLogo" width="${num(side)}" height="${num(side)}"/>`);
    if (brand) add(2, '<image name="SplashBrand" width="200" height="80"/>');
  }
  add(2, '<namedColor name="SplashBackground">');
  add(3, `<color red="${red}" green="${green}" blue="${blue}" alpha="1" colorSpace="custom" customColorSpace="sRGB"/>`);
  add(2, "</namedColor>");
  add(1, "</resources>");
  add(0, "</document>");
  return `${out.join("\n")}\n`;
}

export async function iosPlan(
  settings: SplashSettings,
  setup: Extract<SplashSetup, { kind: "ios" }>,
  render: SplashRenderer,
): Promise<InstallPlan> {
  const { dark, darkLogo } = darkState(settings, setup);
  const files: PlanFile[] = [];
  const set = (name: string, file: string) => join(setup.catalogPath, name, file);

  const colors: Record<string, unknown>[] = [{ color: colorEntry(settings.background), idiom: "universal" }];
  if (dark) colors.push({ appearances: DARK, color: colorEntry(settings.darkBackground), idiom: "universal" });
  files.push({ path: set("SplashBackground.colorset", "Contents.json"), text: contents({ colors }) });

  if (settings.mode === "custom") {
    files.push({ path: set("SplashFull.imageset", "full.png"), base64: await render.full({ tablet: false }) });
    files.push({ path: set("SplashFull.imageset", "full-ipad.png"), base64: await render.full({ tablet: true }) });
    const images = [
      { filename: "full.png", idiom: "universal" },
      { filename: "full-ipad.png", idiom: "ipad" },
    ];
    files.push({ path: set("SplashFull.imageset", "Contents.json"), text: contents({ images }) });
  } else {
    const images: Record<string, unknown>[] = [];
    const idioms: [idiom: string, side: number, scales: number[]][] = [
      ["universal", settings.logoSize, [1, 2, 3]],
      ["ipad", settings.tabletLogoSize, [1, 2]],
    ];
    for (const [idiom, side, scales] of idioms) {
      for (const scale of scales) {
        const size = side * scale;
        const light = `logo-${idiom}@${scale}x.png`;
        files.push({ path: set("SplashLogo.imageset", light), base64: await render.logo({ dark: false, size, canvas: size }) });
        images.push({ filename: light, idiom, scale: `${scale}x` });
        if (darkLogo) {
          const darkName = `logo-${idiom}-dark@${scale}x.png`;
          files.push({ path: set("SplashLogo.imageset", darkName), base64: await render.logo({ dark: true, size, canvas: size }) });
          images.push({ appearances: DARK, filename: darkName, idiom, scale: `${scale}x` });
        }
      }
    }
    files.push({ path: set("SplashLogo.imageset", "Contents.json"), text: contents({ images }) });
    if (hasBrand(settings)) {
      const brandImages: Record<string, unknown>[] = [];
      for (const n of [1, 2, 3]) {
        const light = `brand@${n}x.png`;
        files.push({ path: set("SplashBrand.imageset", light), base64: await render.brand({ dark: false, width: 200 * n, height: 80 * n }) });
        brandImages.push({ filename: light, idiom: "universal", scale: `${n}x` });
        if (dark) {
          const darkName = `brand-dark@${n}x.png`;
          files.push({ path: set("SplashBrand.imageset", darkName), base64: await render.brand({ dark: true, width: 200 * n, height: 80 * n }) });
          brandImages.push({ appearances: DARK, filename: darkName, idiom: "universal", scale: `${n}x` });
        }
      }
      files.push({ path: set("SplashBrand.imageset", "Contents.json"), text: contents({ images: brandImages }) });
    }
  }
  files.push({ path: setup.storyboardPath, text: launchStoryboard(settings) });
  return { files, changes: [setup.storyboardPath, setup.catalogPath] };
}

export interface PlanSources {
  appJsonText?: string;
  flutterYaml?: string;
}

/** The plan for the folder's setup; an unknown setup asks for the folder first. */
export function buildPlan(settings: SplashSettings, setup: SplashSetup, sources: PlanSources, render: SplashRenderer): Promise<InstallPlan> {
  switch (setup.kind) {
    case "expo":
      return expoPlan(settings, setup, sources.appJsonText ?? "", render);
    case "flutter":
      return flutterPlan(settings, setup, sources.flutterYaml ?? "", render);
    case "ios":
      return iosPlan(settings, setup, render);
    default:
      return Promise.reject(new Error("Choose the app's folder first"));
  }
}

export const INSTALL_NOTES: Record<Exclude<SplashSetup["kind"], "none">, string> = {
  expo: "Shows in your next build.",
  flutter: "Done. Shows in your next build.",
  ios: "Shows in your next build. Delete and reinstall the app to see it: iOS keeps the old splash.",
};

export const FLUTTER_RUN_NOTE = "Files are ready. Run: dart run flutter_native_splash:create";
