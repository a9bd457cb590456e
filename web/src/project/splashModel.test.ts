import { describe, expect, it } from "vitest";
import {
  PREVIEW_DEVICES,
  brandColorFor,
  capabilities,
  circleColorFor,
  cornerBackground,
  currentSplash,
  defaultPreviewDevices,
  detectSetup,
  dragOffsets,
  isLightColor,
  previewScale,
  settingsFromRecord,
  settingsToSave,
  shownPreviewDevices,
  DEFAULT_SPLASH,
  type SplashScanResult,
} from "./splashModel";

const scan = (over: Partial<SplashScanResult> = {}): SplashScanResult => ({
  appJson: [],
  appConfig: [],
  pubspec: [],
  splashYaml: [],
  storyboards: [],
  assetCatalogs: [],
  ...over,
});
const pubspec = { path: "mobile/pubspec.yaml", content: "name: garden\ndependencies:\n  flutter:\n    sdk: flutter\n" };

describe("setup detection", () => {
  it.each([
    [
      "Expo wins over a pubspec; a broken app.json is skipped",
      scan({
        appJson: [
          { path: "broken/app.json", content: "{" },
          { path: "app.json", content: JSON.stringify({ expo: { userInterfaceStyle: "light" } }) },
        ],
        pubspec: [pubspec],
      }),
      { kind: "expo", appJsonPath: "app.json", dir: "", lightOnly: true },
    ],
    ["an app.json without expo is not Expo", scan({ appJson: [{ path: "app.json", content: "{}" }], pubspec: [pubspec] }), { kind: "flutter", dir: "mobile", hasPackage: false }],
    [
      "a pubspec mentioning the package",
      scan({ pubspec: [{ path: "pubspec.yaml", content: "flutter:\ndev_dependencies:\n  flutter_native_splash: ^2.4.0\n" }] }),
      { kind: "flutter", dir: "", hasPackage: true },
    ],
    [
      "the catalog sharing most of the storyboard's folder",
      scan({
        storyboards: [{ path: "ios/App/Base.lproj/LaunchScreen.storyboard", content: "" }],
        assetCatalogs: ["ios/Other/Assets.xcassets", "ios/App/Assets.xcassets", "ios/App/More.xcassets"],
      }),
      { kind: "ios", storyboardPath: "ios/App/Base.lproj/LaunchScreen.storyboard", catalogPath: "ios/App/Assets.xcassets" },
    ],
    ["nothing", scan({ storyboards: [{ path: "a.storyboard", content: "" }] }), { kind: "none" }],
  ])("%s", (_label, input, expected) => expect(detectSetup(input)).toEqual(expected));
});

describe("current splash", () => {
  it("reads a Flutter image and a quoted colour two spaces deep, in lower case", () => {
    const setup = { kind: "flutter" as const, dir: "mobile", hasPackage: true };
    const yaml = 'flutter_native_splash:\n  color: "#1A2B3C"\n  image: "./assets/brand/logo.png" # ours\n    color: "#000000"\n';
    expect(currentSplash(setup, scan({ splashYaml: [{ path: "mobile/flutter_native_splash.yaml", content: yaml }] }))).toEqual({
      images: ["mobile/assets/brand/logo.png"],
      background: "#1a2b3c",
    });
  });

  it("reads the Expo plugin and splash images, ignores our own output and invalid colours", () => {
    const json = {
      expo: {
        splash: { image: "./assets/splash.png", backgroundColor: "#ABCDEF" },
        plugins: [["expo-splash-screen", { image: "./assets/splash/logo.png", backgroundColor: "white" }]],
      },
    };
    const setup = { kind: "expo" as const, appJsonPath: "app/app.json", dir: "app", lightOnly: false };
    expect(currentSplash(setup, scan({ appJson: [{ path: "app/app.json", content: JSON.stringify(json) }] }))).toEqual({
      images: ["app/assets/splash.png"],
      background: "#abcdef",
    });
  });
});

describe("capabilities", () => {
  it.each([
    ["expo light only", { kind: "expo", appJsonPath: "a", dir: "", lightOnly: true }, { brand: false, darkMode: false, android: true, iconCircle: false, ipadSize: true }],
    ["flutter", { kind: "flutter", dir: "", hasPackage: true }, { brand: true, darkMode: true, android: true, iconCircle: true, ipadSize: false }],
    ["ios", { kind: "ios", storyboardPath: "s", catalogPath: "c" }, { brand: true, darkMode: true, android: false, iconCircle: false, ipadSize: true }],
    ["none", { kind: "none" }, { brand: true, darkMode: true, android: true, iconCircle: true, ipadSize: true }],
  ] as const)("%s", (_label, setup, expected) => expect(capabilities(setup)).toMatchObject(expected));
});

describe("preview", () => {
  it.each([
    [undefined, ["iphone", "android"]],
    [[], ["iphone", "android"]],
    [["play-tablet-7", "ipad-13-portrait", "play-tablet-10"], ["ipad", "android-tablet"]],
    [["mac-16-10"], ["iphone"]],
  ])("targets %j show %j", (targets, expected) => expect(defaultPreviewDevices(targets)).toEqual(expected));

  it("shows the chosen offered devices, else the first offered one", () => {
    expect(shownPreviewDevices(["android", "ipad"], ["iphone", "ipad"])).toEqual(["ipad"]);
    expect(shownPreviewDevices(["android"], ["iphone", "ipad"])).toEqual(["iphone"]);
  });

  it("fits all devices with one scale, never below 0.05", () => {
    const [iphone, , android] = PREVIEW_DEVICES;
    expect(previewScale(1000, 600, [iphone!, android!])).toBeCloseTo((600 - 28) / 915);
    expect(previewScale(500, 2000, [iphone!, android!])).toBeCloseTo((500 - 48) / 805);
    expect(previewScale(10, 10, [iphone!])).toBe(0.05);
  });

  it("moves the logo by pointer travel over the drawn side and stops at ±50", () => {
    expect(dragOffsets({ x: 0, y: 0 }, 15, -6, 60)).toEqual({ x: 25, y: -10 });
    expect(dragOffsets({ x: 10, y: 0 }, 5000, -5000, 60)).toEqual({ x: 50, y: -50 });
  });
});

describe("colours", () => {
  it.each([
    ["#ffffff", true, "#e2e8f0", "#0f172a"],
    ["#000000", false, "#334155", "#ffffff"],
    ["#9a9a9a", true, "#e2e8f0", "#0f172a"],
    ["#999999", false, "#334155", "#ffffff"],
  ])("%s light=%s", (hex, light, circle, brand) => {
    expect(isLightColor(hex)).toBe(light);
    expect(circleColorFor(hex)).toBe(circle);
    expect(brandColorFor(hex)).toBe(brand);
  });

  it("takes the logo's corner only when it is mostly opaque", () => {
    expect(cornerBackground([26, 43, 60, 255])).toBe("#1a2b3c");
    expect(cornerBackground([26, 43, 60, 199])).toBeUndefined();
  });
});

describe("saved settings", () => {
  it("sends only set keys and a brand without empty fields; loads over the defaults without record fields", () => {
    const saved = settingsToSave({ ...DEFAULT_SPLASH, logoX: 4, brand: { text: "", color: "#000000", darkColor: "#ffffff", imageAssetId: "a1" } });
    expect(saved).toEqual({ ...DEFAULT_SPLASH, logoX: 4, brand: { color: "#000000", darkColor: "#ffffff", imageAssetId: "a1" } });
    const loaded = settingsFromRecord({ _id: "s", projectId: "p", updatedAt: 1, logoUrl: "u", logoSize: 96, darkMode: true });
    expect(loaded).toEqual({ ...DEFAULT_SPLASH, logoSize: 96, darkMode: true });
  });
});
