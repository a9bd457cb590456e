import { readFileSync } from "node:fs";
import { dirname, join, resolve } from "node:path";
import { fileURLToPath } from "node:url";
import Ajv from "ajv";
import { describe, expect, it } from "vitest";
import { NO_INSTALLER_CONFIG, planInstallerInstall, TAURI_1_MESSAGE } from "./installer";

const pictures = { retina: "UkVUSU5B", standard: "U1RE" };

describe("installer background install", () => {
  it("writes the retina picture and the DMG settings into a Tauri 2 config, keeping its indentation", () => {
    const content = '{\n    "productName": "Demo",\n    "bundle": {\n        "active": true\n    }\n}\n';
    const plan = planInstallerInstall(
      [
        { path: "package.json", content: '{"build": {}, "devDependencies": {"electron-builder": "1"}}' },
        { path: "src-tauri/tauri.conf.json", content },
      ],
      pictures,
    );
    expect(plan.kind).toBe("tauri");
    expect(plan.files).toEqual([
      { path: "src-tauri/dmg/background.png", base64: "UkVUSU5B" },
      {
        path: "src-tauri/tauri.conf.json",
        text:
          '{\n    "productName": "Demo",\n    "bundle": {\n        "active": true,\n        "macOS": {\n            "dmg": {\n' +
          '                "background": "dmg/background.png",\n                "windowSize": {\n                    "width": 660,\n                    "height": 428\n                },\n' +
          '                "appPosition": {\n                    "x": 180,\n                    "y": 205\n                },\n' +
          '                "applicationFolderPosition": {\n                    "x": 480,\n                    "y": 205\n                }\n            }\n        }\n    }\n}\n',
      },
    ]);
  });

  it("writes both pictures into the resources folder of a tab-indented electron-builder.json", () => {
    const plan = planInstallerInstall([{ path: "electron-builder.json", content: '{\n\t"appId": "x",\n\t"directories": {"buildResources": "res"}\n}' }], pictures);
    expect(plan.files.map((f) => f.path)).toEqual(["res/background.png", "res/background@2x.png", "electron-builder.json"]);
    expect(plan.files[2]!.text).toBe(
      '{\n\t"appId": "x",\n\t"directories": {\n\t\t"buildResources": "res"\n\t},\n\t"dmg": {\n\t\t"background": "res/background.png",\n' +
        '\t\t"window": {\n\t\t\t"width": 660,\n\t\t\t"height": 400\n\t\t},\n\t\t"iconSize": 128,\n\t\t"contents": [\n\t\t\t{\n\t\t\t\t"x": 180,\n\t\t\t\t"y": 205\n\t\t\t},\n' +
        '\t\t\t{\n\t\t\t\t"x": 480,\n\t\t\t\t"y": 205,\n\t\t\t\t"type": "link",\n\t\t\t\t"path": "/Applications"\n\t\t\t}\n\t\t]\n\t}\n}\n',
    );
  });

  it("changes only the build section of a package.json, with two spaces when the file has no indentation", () => {
    const plan = planInstallerInstall([{ path: "app/package.json", content: '{"name":"a","build":{"appId":"x"},"dependencies":{"electron-builder":"26"}}' }], pictures);
    expect(plan.files.map((f) => f.path)).toEqual(["app/build/background.png", "app/build/background@2x.png", "app/package.json"]);
    const written = JSON.parse(plan.files[2]!.text as string);
    expect(written.name).toBe("a");
    expect(written.build).toMatchObject({ appId: "x", dmg: { background: "build/background.png", iconSize: 128 } });
    expect((plan.files[2]!.text as string).startsWith('{\n  "name": "a",')).toBe(true);
  });

  it("leaves a resources folder outside the project to the confined writer, unchanged", () => {
    const plan = planInstallerInstall([{ path: "electron-builder.json", content: '{"directories": {"buildResources": "../../elsewhere"}}' }], pictures);
    expect(plan.files[0]!.path).toBe("../../elsewhere/background.png");
  });

  it.each([
    [[{ path: "package.json", content: '{"build": {}}' }], NO_INSTALLER_CONFIG],
    [[], NO_INSTALLER_CONFIG],
    [[{ path: "src-tauri/tauri.conf.json", content: '{"tauri": {"bundle": {}}}' }], TAURI_1_MESSAGE],
    [[{ path: "electron-builder.json", content: "{ not json" }], "electron-builder.json is not valid JSON"],
  ])("refuses %j with its message", (configs, message) => {
    expect(() => planInstallerInstall(configs, pictures)).toThrow(message);
  });
});

describe("installed configs against the published schemas", () => {
  // Installed by scripts/setup into tests/contract/installer_schemas (schema files only).
  const schemas = resolve(dirname(fileURLToPath(import.meta.url)), "../../../../tests/contract/installer_schemas/node_modules");
  const load = (path: string) => JSON.parse(readFileSync(join(schemas, path), "utf8")) as object;
  const ajv = new Ajv({ strict: false, allErrors: true, validateFormats: false, unicodeRegExp: false });
  const validTauri = ajv.compile(load("@tauri-apps/cli/config.schema.json"));
  const validBuilder = ajv.compile(load("app-builder-lib/scheme.json"));
  const written = (plan: ReturnType<typeof planInstallerInstall>) => JSON.parse(plan.files.at(-1)!.text as string) as Record<string, unknown>;

  it("gives a valid Tauri 2 config", () => {
    const config = { productName: "Demo", version: "1.0.0", identifier: "com.example.demo", bundle: { active: true, macOS: { dmg: { windowPosition: { x: 10, y: 10 } } } } };
    const result = written(planInstallerInstall([{ path: "src-tauri/tauri.conf.json", content: JSON.stringify(config) }], pictures));
    expect(validTauri(config)).toBe(true);
    expect(validTauri({ ...config, bundle: { macOS: { dmg: { windowSize: { width: "660", height: 428 } } } } })).toBe(false);
    expect(validTauri(result), JSON.stringify(validTauri.errors)).toBe(true);
  });

  it("gives valid electron-builder configs, alone and inside package.json", () => {
    const builder = written(planInstallerInstall([{ path: "electron-builder.json", content: '{"appId": "com.example.demo", "dmg": {"title": "Demo"}}' }], pictures));
    expect(validBuilder(builder), JSON.stringify(validBuilder.errors)).toBe(true);
    const pkg = written(planInstallerInstall([{ path: "package.json", content: '{"name": "demo", "build": {"appId": "x"}, "devDependencies": {"electron-builder": "26"}}' }], pictures));
    expect(validBuilder(pkg.build), JSON.stringify(validBuilder.errors)).toBe(true);
  });
});
