import { describe, expect, it } from "vitest";
import { findInstallerConfig, jsonIndent, NO_INSTALLER_CONFIG, planInstallerFiles, TAURI_1_MESSAGE, type ConfigCandidate } from "./installerFiles";
import { previewShotSize } from "./storePreview";

const pictures = { retina: "UkVUSU5B", standard: "U1RE" };
const builderPkg = JSON.stringify({ name: "app", build: { appId: "x" }, devDependencies: { "electron-builder": "^24" } });

describe("finding the installer configuration", () => {
  it.each<[string, ConfigCandidate[], string | [string, string, boolean]]>([
    ["the shallowest Tauri config first", [{ path: "a/b/tauri.conf.json", content: "{}" }, { path: "src-tauri/tauri.conf.json", content: "{}" }, { path: "electron-builder.json", content: "{}" }], ["tauri", "src-tauri/tauri.conf.json", false]],
    ["electron-builder.json over package.json", [{ path: "package.json", content: builderPkg }, { path: "desktop/electron-builder.json", content: "{}" }], ["electron-builder", "desktop/electron-builder.json", false]],
    ["a package.json with build settings and the dependency", [{ path: "web/package.json", content: "{}" }, { path: "app/package.json", content: builderPkg }], ["electron-builder", "app/package.json", true]],
    ["nothing from a package.json without the dependency", [{ path: "package.json", content: JSON.stringify({ build: {} }) }, { path: "x/package.json", content: "not json" }], NO_INSTALLER_CONFIG],
    ["nothing in an empty folder", [], NO_INSTALLER_CONFIG],
  ])("takes %s", (_, candidates, expected) => {
    if (typeof expected === "string") {
      expect(() => findInstallerConfig(candidates)).toThrow(expected);
      return;
    }
    const found = findInstallerConfig(candidates);
    expect([found.kind, found.file.path, found.inPackageJson]).toEqual(expected);
  });

  it("keeps the file's indentation", () => {
    expect(jsonIndent('{\n\t"a": 1\n}')).toBe("\t");
    expect(jsonIndent('{\n    "a": {\n        "b": 1\n    }\n}')).toBe("    ");
    expect(jsonIndent('{"a":1}')).toBe("  ");
  });
});

describe("planning the installation", () => {
  it("writes the retina picture and the DMG settings of Tauri 2, keeping what was there", () => {
    const content = '{\n    "productName": "App",\n    "bundle": { "macOS": { "dmg": { "windowPosition": { "x": 1, "y": 2 } } } }\n}\n';
    const files = planInstallerFiles({ kind: "tauri", file: { path: "src-tauri/tauri.conf.json", content }, inPackageJson: false }, pictures);
    expect(files[0]).toEqual({ path: "src-tauri/dmg/background.png", base64: pictures.retina });
    const text = files[1]!.text as string;
    expect(files[1]!.path).toBe("src-tauri/tauri.conf.json");
    expect(text.startsWith('{\n    "productName"')).toBe(true);
    expect(text.endsWith("}\n")).toBe(true);
    expect(JSON.parse(text).bundle.macOS.dmg).toEqual({
      windowPosition: { x: 1, y: 2 },
      background: "dmg/background.png",
      windowSize: { width: 660, height: 428 },
      appPosition: { x: 180, y: 205 },
      applicationFolderPosition: { x: 480, y: 205 },
    });
  });

  it("refuses Tauri 1 and files that are not JSON", () => {
    const tauri1 = { kind: "tauri" as const, file: { path: "tauri.conf.json", content: '{"tauri": {}}' }, inPackageJson: false };
    expect(() => planInstallerFiles(tauri1, pictures)).toThrow(TAURI_1_MESSAGE);
    const broken = { ...tauri1, file: { path: "tauri.conf.json", content: "{" } };
    expect(() => planInstallerFiles(broken, pictures)).toThrow("tauri.conf.json is not valid JSON");
  });

  it("writes both pictures into electron-builder's resources and its DMG window", () => {
    const pkg = JSON.stringify({ build: { directories: { buildResources: "assets" }, dmg: { title: "T" } }, devDependencies: { "electron-builder": "1" } });
    const files = planInstallerFiles({ kind: "electron-builder", file: { path: "app/package.json", content: pkg }, inPackageJson: true }, pictures);
    expect(files.map((f) => f.path)).toEqual(["app/assets/background.png", "app/assets/background@2x.png", "app/package.json"]);
    expect([files[0]!.base64, files[1]!.base64]).toEqual([pictures.standard, pictures.retina]);
    expect(JSON.parse(files[2]!.text as string).build.dmg).toEqual({
      title: "T",
      background: "assets/background.png",
      window: { width: 660, height: 400 },
      iconSize: 128,
      contents: [{ x: 180, y: 205 }, { x: 480, y: 205, type: "link", path: "/Applications" }],
    });
    const plain = planInstallerFiles({ kind: "electron-builder", file: { path: "electron-builder.json", content: "{}" }, inPackageJson: false }, pictures);
    expect(plain.map((f) => f.path)).toEqual(["build/background.png", "build/background@2x.png", "electron-builder.json"]);
  });
});

describe("store preview sizes", () => {
  it.each([
    [1290, 2796, 192],
    [1024, 500, 852],
    [384, 384, 416],
    [1, 100000, 1],
  ])("previews a %d × %d artboard %d wide", (width, height, expected) => {
    expect(previewShotSize({ width, height })).toEqual({ width: expected, height: 416 });
  });
});
