import { execFileSync } from "node:child_process";
import { existsSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { afterAll, describe, expect, it } from "vitest";
import { DEFAULT_SPLASH, type SplashSettings } from "./splashModel";
import { expoPlan, flutterPlan, formatJson, iosPlan, launchStoryboard, settingsForPlan, type InstallPlan, type SplashRenderer } from "./splashPlans";

const GOLDEN = join(__dirname, "golden");
const scratch = mkdtempSync(join(tmpdir(), "talvoy-splash-"));
afterAll(() => rmSync(scratch, { recursive: true, force: true }));

/** Compares with the golden file; UPDATE_GOLDEN=1 writes it instead. */
function golden(name: string, text: string) {
  const path = join(GOLDEN, name);
  if (process.env.UPDATE_GOLDEN === "1" || !existsSync(path)) writeFileSync(path, text);
  expect(text).toBe(readFileSync(path, "utf8"));
}

/** A renderer that answers a description of each picture, so a plan's sizes can be read back. */
function recordingRenderer(): SplashRenderer {
  return {
    logo: async ({ dark, size, canvas, mask }) => `logo:${dark ? "dark" : "light"}:${size}/${canvas}${mask ? `/m${mask}` : ""}`,
    brand: async ({ dark, width, height }) => `brand:${dark ? "dark" : "light"}:${width}x${height}`,
    full: async ({ tablet }) => `full:${tablet ? "tablet" : "phone"}`,
  };
}

const images = (plan: InstallPlan) => Object.fromEntries(plan.files.filter((f) => f.base64).map((f) => [f.path, f.base64]));
const text = (plan: InstallPlan, path: string) => plan.files.find((f) => f.path === path)!.text!;

const settings = (over: Partial<SplashSettings> = {}): SplashSettings => ({ ...DEFAULT_SPLASH, ...over });
const brand = { text: "Habit Garden", color: "#0f172a", darkColor: "#ffffff", align: "left" as const };

describe("Expo plan", () => {
  const appJson = [
    "{",
    '  "expo": {',
    '    "name": "Habit Garden",',
    '    "slug": "habit-garden",',
    '    "splash": { "image": "./assets/old.png" },',
    '    "ios": { "bundleIdentifier": "com.example.garden", "splash": { "image": "x" } },',
    '    "android": { "adaptiveIcon": { "foregroundImage": "./assets/icon.png", "backgroundColor": "#ffffff" } },',
    '    "plugins": ["expo-router", "expo-splash-screen", ["expo-font", { "fonts": ["./assets/fonts/Inter-Regular.ttf", "./assets/fonts/Inter-Bold.ttf"] }]]',
    "  }",
    "}",
  ].join("\n");
  const setup = { kind: "expo" as const, appJsonPath: "app/app.json", dir: "app", lightOnly: false };

  it("writes the app.json, replacing the plain plugin entry in place, and renders each picture at its size", async () => {
    const plan = await expoPlan(
      settings({ darkMode: true, darkLogoAssetId: "d", darkBackground: "#101010" }),
      setup,
      appJson,
      recordingRenderer(),
    );
    golden("expo-app.json", text(plan, "app/app.json"));
    expect(images(plan)).toEqual({
      "app/assets/splash/logo.png": "logo:light:427/1024/m683",
      "app/assets/splash/logo-dark.png": "logo:dark:427/1024/m683",
      "app/assets/splash/logo-ios.png": "logo:light:768/1024",
      "app/assets/splash/logo-ios-dark.png": "logo:dark:768/1024",
      "app/assets/splash/logo-ipad.png": "logo:light:1024/1024",
      "app/assets/splash/logo-ipad-dark.png": "logo:dark:1024/1024",
    });
    expect(plan.changes).toEqual(["app/app.json", "app/assets/splash"]);
    const written = JSON.parse(text(plan, "app/app.json"));
    expect(written.expo.splash).toBeUndefined();
    expect(written.expo.ios.splash).toBeUndefined();
    expect(written.expo.plugins.map((p: unknown) => (Array.isArray(p) ? p[0] : p))).toEqual(["expo-router", "expo-splash-screen", "expo-font"]);
    expect(written.expo.plugins[1][1].ios.imageWidth).toBe(160);
    writeFileSync(join(scratch, "app.json"), text(plan, "app/app.json"));
  });

  it("writes no iPad picture when both sizes are equal, and starts from {} for an empty file", async () => {
    const plan = await expoPlan(settings({ tabletLogoSize: 120 }), { ...setup, dir: "", appJsonPath: "app.json" }, "", recordingRenderer());
    expect(Object.keys(images(plan))).toEqual(["assets/splash/logo.png", "assets/splash/logo-ios.png"]);
    expect(images(plan)["assets/splash/logo-ios.png"]).toBe("logo:light:1024/1024");
    expect(JSON.parse(text(plan, "app.json")).expo.plugins[0][1].ios).toEqual({ image: "./assets/splash/logo-ios.png", imageWidth: 120 });
  });

  it("lays out lists on one line only while they fit the widest bracketed line of the old text", () => {
    const value = { a: { list: ["one", "two", "three"], empty: [], none: {}, deep: [{ x: 1 }] } };
    expect(formatJson(value, 80)).toBe(
      '{\n  "a": {\n    "list": ["one", "two", "three"],\n    "empty": [],\n    "none": {},\n    "deep": [\n      {\n        "x": 1\n      }\n    ]\n  }\n}',
    );
    expect(formatJson({ list: ["one", "two", "three"] }, 30)).toBe('{\n  "list": [\n    "one",\n    "two",\n    "three"\n  ]\n}');
  });
});

describe("Flutter plan", () => {
  const oldYaml = [
    "flutter_native_splash:",
    '  color: "#1A2B3C"',
    "  image: assets/old.png",
    "  fullscreen: true",
    "  info_plist_files:",
    "    - 'ios/Runner/Info-Debug.plist'",
    "    - 'ios/Runner/Info-Release.plist'",
    "  web: false",
    "  android_gravity: center",
    "",
  ].join("\n");
  const setup = { kind: "flutter" as const, dir: "mobile", hasPackage: true };

  it("writes the configuration with carried keys, brand and dark variants", async () => {
    const plan = await flutterPlan(
      settings({ darkMode: true, darkLogoAssetId: "d", iconBackground: "#e2e8f0", brand }),
      setup,
      oldYaml,
      recordingRenderer(),
    );
    const yaml = text(plan, "mobile/flutter_native_splash.yaml");
    golden("flutter_native_splash.yaml", yaml);
    expect(images(plan)).toEqual({
      "mobile/assets/splash/logo.png": "logo:light:480/480",
      "mobile/assets/splash/logo-dark.png": "logo:dark:480/480",
      "mobile/assets/splash/brand.png": "brand:light:800x320",
      "mobile/assets/splash/brand-dark.png": "brand:dark:800x320",
      "mobile/assets/splash/logo-android12.png": "logo:light:480/960/m640",
      "mobile/assets/splash/logo-android12-dark.png": "logo:dark:480/960/m640",
    });
    expect(plan.runFlutterIn).toBe("mobile");
    const path = join(scratch, "splash.yaml");
    writeFileSync(path, yaml);
    const parsed = JSON.parse(
      execFileSync("/usr/bin/python3", ["-c", "import sys,json,yaml;print(json.dumps(yaml.safe_load(open(sys.argv[1]))))", path], { encoding: "utf8" }),
    );
    expect(parsed).toEqual({
      flutter_native_splash: {
        color: "#ffffff",
        image: "assets/splash/logo.png",
        color_dark: "#000000",
        image_dark: "assets/splash/logo-dark.png",
        branding: "assets/splash/brand.png",
        branding_dark: "assets/splash/brand-dark.png",
        branding_mode: "bottomLeft",
        branding_bottom_padding: 60,
        fullscreen: true,
        info_plist_files: ["ios/Runner/Info-Debug.plist", "ios/Runner/Info-Release.plist"],
        web: false,
        android_12: {
          image: "assets/splash/logo-android12.png",
          color: "#ffffff",
          icon_background_color: "#e2e8f0",
          image_dark: "assets/splash/logo-android12-dark.png",
          color_dark: "#000000",
          icon_background_color_dark: "#e2e8f0",
          branding: "assets/splash/brand.png",
          branding_dark: "assets/splash/brand-dark.png",
        },
      },
    });
  });

  it("in custom mode writes the background image and still the Android 12 block with the design's colour", async () => {
    const custom = settingsForPlan(settings({ mode: "custom", darkMode: true, brand, iconBackground: "#e2e8f0" }), "#12345678");
    const plan = await flutterPlan(custom, { ...setup, dir: "" }, "", recordingRenderer());
    expect(text(plan, "flutter_native_splash.yaml")).toBe(
      [
        "flutter_native_splash:",
        '  background_image: "assets/splash/full.png"',
        "  android_12:",
        '    image: "assets/splash/logo-android12.png"',
        '    color: "#123456"',
        "",
      ].join("\n"),
    );
    expect(images(plan)["assets/splash/logo-android12.png"]).toBe("logo:light:480/1152/m768");
  });
});

describe("iOS plan", () => {
  const setup = { kind: "ios" as const, storyboardPath: "ios/App/LaunchScreen.storyboard", catalogPath: "ios/App/Assets.xcassets" };

  it("writes the colour set, the logo set in every scale, the brand set and the storyboard", async () => {
    const plan = await iosPlan(settings({ darkMode: true, darkLogoAssetId: "d", background: "#1a2b3c", brand }), setup, recordingRenderer());
    const catalog = "ios/App/Assets.xcassets";
    golden("ios-colorset-Contents.json", text(plan, `${catalog}/SplashBackground.colorset/Contents.json`));
    golden("ios-logo-Contents.json", text(plan, `${catalog}/SplashLogo.imageset/Contents.json`));
    golden("LaunchScreen.storyboard", text(plan, setup.storyboardPath));
    const sizes = Object.fromEntries(Object.entries(images(plan)).map(([p, d]) => [p.slice(catalog.length + 1), d]));
    expect(sizes).toEqual({
      "SplashLogo.imageset/logo-universal@1x.png": "logo:light:120/120",
      "SplashLogo.imageset/logo-universal-dark@1x.png": "logo:dark:120/120",
      "SplashLogo.imageset/logo-universal@2x.png": "logo:light:240/240",
      "SplashLogo.imageset/logo-universal-dark@2x.png": "logo:dark:240/240",
      "SplashLogo.imageset/logo-universal@3x.png": "logo:light:360/360",
      "SplashLogo.imageset/logo-universal-dark@3x.png": "logo:dark:360/360",
      "SplashLogo.imageset/logo-ipad@1x.png": "logo:light:160/160",
      "SplashLogo.imageset/logo-ipad-dark@1x.png": "logo:dark:160/160",
      "SplashLogo.imageset/logo-ipad@2x.png": "logo:light:320/320",
      "SplashLogo.imageset/logo-ipad-dark@2x.png": "logo:dark:320/320",
      "SplashBrand.imageset/brand@1x.png": "brand:light:200x80",
      "SplashBrand.imageset/brand-dark@1x.png": "brand:dark:200x80",
      "SplashBrand.imageset/brand@2x.png": "brand:light:400x160",
      "SplashBrand.imageset/brand-dark@2x.png": "brand:dark:400x160",
      "SplashBrand.imageset/brand@3x.png": "brand:light:600x240",
      "SplashBrand.imageset/brand-dark@3x.png": "brand:dark:600x240",
    });
    expect(plan.changes).toEqual([setup.storyboardPath, catalog]);
  });

  it("places a 120-point logo at 136.5, 366 and the storyboards pass xmllint", () => {
    const plain = launchStoryboard(settings());
    expect(plain).toContain('<rect key="frame" x="136.5" y="366" width="120" height="120"/>');
    const custom = launchStoryboard(settings({ mode: "custom" }));
    expect(custom).toContain('image="SplashFull"');
    for (const [name, xml] of [
      ["plain.storyboard", plain],
      ["custom.storyboard", custom],
    ]) {
      const path = join(scratch, name!);
      writeFileSync(path, xml!);
      execFileSync("xmllint", ["--noout", path]);
    }
  });

  it("in custom mode writes the two full pictures instead of the logo set", async () => {
    const plan = await iosPlan(settingsForPlan(settings({ mode: "custom" }), "#222222"), setup, recordingRenderer());
    expect(Object.keys(images(plan)).map((p) => p.split("/").slice(-2).join("/"))).toEqual(["SplashFull.imageset/full.png", "SplashFull.imageset/full-ipad.png"]);
  });
});
