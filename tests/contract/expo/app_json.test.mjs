// The app.json that the splash installation writes for an Expo app (the golden file of the web
// tests) type-checked in a throw-away folder beside this package's node_modules with TypeScript against Expo's published `ExpoConfig` and the options of the
// "expo-splash-screen" config plug-in. Object literals are checked for unknown keys too.
import { test } from "node:test";
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { dirname, join, resolve } from "node:path";
import { fileURLToPath } from "node:url";

const here = dirname(fileURLToPath(import.meta.url));
const golden = resolve(here, "../../../web/src/project/golden/expo-app.json");

test("the written app.json is an ExpoConfig with valid expo-splash-screen options", () => {
  const app = JSON.parse(readFileSync(golden, "utf8"));
  const entry = app.expo.plugins.find((p) => Array.isArray(p) && p[0] === "expo-splash-screen");
  assert.ok(entry, "the plug-in entry is written");
  const folder = mkdtempSync(join(here, ".check-"));
  try {
    const source = [
      'import type { ExpoConfig } from "@expo/config-types";',
      'import type { Props } from "expo-splash-screen/plugin/build/types";',
      `export const app: { expo: ExpoConfig } = ${JSON.stringify(app, null, 2)};`,
      `export const options: Props = ${JSON.stringify(entry[1], null, 2)};`,
    ].join("\n");
    writeFileSync(join(folder, "app.ts"), source);
    const tsc = join(here, "node_modules", "typescript", "bin", "tsc");
    execFileSync(
      process.execPath,
      [tsc, "--noEmit", "--strict", "--skipLibCheck", "--moduleResolution", "node10", "--module", "commonjs", join(folder, "app.ts")],
      { cwd: here, encoding: "utf8" },
    );
  } catch (error) {
    assert.fail(`tsc refused the app.json:\n${error.stdout ?? error.message}`);
  } finally {
    rmSync(folder, { recursive: true, force: true });
  }
});

test("a wrong option is refused, so the check has teeth", () => {
  const folder = mkdtempSync(join(here, ".check-"));
  try {
    writeFileSync(
      join(folder, "bad.ts"),
      'import type { Props } from "expo-splash-screen/plugin/build/types";\nexport const options: Props = { resizeMode: "stretch", imageWidth: 288 };\n',
    );
    const tsc = join(here, "node_modules", "typescript", "bin", "tsc");
    assert.throws(() =>
      execFileSync(process.execPath, [tsc, "--noEmit", "--strict", "--skipLibCheck", "--moduleResolution", "node10", "--module", "commonjs", join(folder, "bad.ts")], {
        cwd: here,
        encoding: "utf8",
      }),
    );
  } finally {
    rmSync(folder, { recursive: true, force: true });
  }
});

test("the app.json files that the app-link installation patches are ExpoConfigs", () => {
  const folder = mkdtempSync(join(here, ".check-"));
  const read = (name) => JSON.parse(readFileSync(resolve(here, `../../../web/src/pages/golden/${name}`), "utf8"));
  try {
    const source = [
      'import type { ExpoConfig } from "@expo/config-types";',
      `export const nested: { expo: ExpoConfig } = ${JSON.stringify(read("app-nested.out.json"), null, 2)};`,
      `export const root: ExpoConfig = ${JSON.stringify(read("app-root.out.json"), null, 2)};`,
    ].join("\n");
    writeFileSync(join(folder, "links.ts"), source);
    const tsc = join(here, "node_modules", "typescript", "bin", "tsc");
    execFileSync(
      process.execPath,
      [tsc, "--noEmit", "--strict", "--skipLibCheck", "--moduleResolution", "node10", "--module", "commonjs", join(folder, "links.ts")],
      { cwd: here, encoding: "utf8" },
    );
  } catch (error) {
    assert.fail(`tsc refused the patched app.json:\n${error.stdout ?? error.message}`);
  } finally {
    rmSync(folder, { recursive: true, force: true });
  }
});
