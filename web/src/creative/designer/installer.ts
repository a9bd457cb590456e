// Installing the installer background into a desktop app's packaging config: which config is
// used, the pictures it gets and the config change, keeping the file's own indentation.
import type { InstallerConfig, SplashWriteFile } from "../../native/types/project";

export const NO_INSTALLER_CONFIG = "No Tauri or electron-builder config found in the app folder";
export const TAURI_1_MESSAGE = "Tauri 1 has no DMG background setting. Update to Tauri 2 or use Export.";

export interface InstallerPictures {
  /** The full-size PNG tagged with 144 pixels per inch, as base64. */
  retina: string;
  /** The 660 × 400 PNG, as base64. */
  standard: string;
}

export interface InstallerPlan {
  kind: "tauri" | "electron-builder";
  configPath: string;
  files: SplashWriteFile[];
}

interface ConfigFile {
  path: string;
  content: string;
}

type Json = Record<string, unknown>;

const isObject = (v: unknown): v is Json => typeof v === "object" && v !== null && !Array.isArray(v);
const depth = (path: string) => path.split("/").length - 1;
const baseName = (path: string) => path.slice(path.lastIndexOf("/") + 1);
const folderOf = (path: string) => (path.includes("/") ? path.slice(0, path.lastIndexOf("/")) : "");
const join = (...parts: string[]) => parts.filter((p) => p !== "").join("/");

/** The white space before the first quoted key at the start of a line; two spaces when none. */
export function indentationOf(text: string): string {
  const match = /^([ \t]+)"/m.exec(text);
  return match ? match[1]! : "  ";
}

function parse(file: ConfigFile): Json {
  try {
    const value: unknown = JSON.parse(file.content);
    if (isObject(value)) return value;
  } catch {
    // Reported below.
  }
  throw new Error(`${file.path} is not valid JSON`);
}

const dependsOnBuilder = (pkg: Json) =>
  [pkg.dependencies, pkg.devDependencies].some((deps) => isObject(deps) && "electron-builder" in deps);

function chooseConfig(configs: readonly ConfigFile[]): { kind: InstallerPlan["kind"]; file: ConfigFile; inPackage: boolean } {
  const sorted = [...configs].sort((a, b) => depth(a.path) - depth(b.path));
  const tauri = sorted.find((c) => baseName(c.path) === "tauri.conf.json");
  if (tauri) return { kind: "tauri", file: tauri, inPackage: false };
  const builder = sorted.find((c) => baseName(c.path) === "electron-builder.json");
  if (builder) return { kind: "electron-builder", file: builder, inPackage: false };
  const pkg = sorted.find((c) => {
    if (baseName(c.path) !== "package.json") return false;
    try {
      const json: unknown = JSON.parse(c.content);
      return isObject(json) && isObject(json.build) && dependsOnBuilder(json);
    } catch {
      return false;
    }
  });
  if (pkg) return { kind: "electron-builder", file: pkg, inPackage: true };
  throw new Error(NO_INSTALLER_CONFIG);
}

const serialise = (value: Json, original: string) => `${JSON.stringify(value, null, indentationOf(original))}\n`;

/** The files to write for the configs read from the linked folder; fails with the user's message. */
export function planInstallerInstall(configs: readonly InstallerConfig[], pictures: InstallerPictures): InstallerPlan {
  const files = configs.flatMap((c) => (typeof c.path === "string" && typeof c.content === "string" ? [{ path: c.path, content: c.content }] : []));
  const { kind, file, inPackage } = chooseConfig(files);
  const json = parse(file);
  const dir = folderOf(file.path);
  if (kind === "tauri") {
    if ("tauri" in json && !("bundle" in json)) throw new Error(TAURI_1_MESSAGE);
    const bundle = isObject(json.bundle) ? json.bundle : {};
    const macOS = isObject(bundle.macOS) ? bundle.macOS : {};
    const dmg = isObject(macOS.dmg) ? macOS.dmg : {};
    const next = {
      ...json,
      bundle: {
        ...bundle,
        macOS: {
          ...macOS,
          dmg: {
            ...dmg,
            background: "dmg/background.png",
            windowSize: { width: 660, height: 428 },
            appPosition: { x: 180, y: 205 },
            applicationFolderPosition: { x: 480, y: 205 },
          },
        },
      },
    };
    return {
      kind,
      configPath: file.path,
      files: [
        { path: join(dir, "dmg/background.png"), base64: pictures.retina },
        { path: file.path, text: serialise(next, file.content) },
      ],
    };
  }
  const section = inPackage ? (json.build as Json) : json;
  const directories = isObject(section.directories) ? section.directories : {};
  const resources = typeof directories.buildResources === "string" && directories.buildResources !== "" ? directories.buildResources : "build";
  const dmg = isObject(section.dmg) ? section.dmg : {};
  const nextSection = {
    ...section,
    dmg: {
      ...dmg,
      background: `${resources}/background.png`,
      window: { width: 660, height: 400 },
      iconSize: 128,
      contents: [
        { x: 180, y: 205 },
        { x: 480, y: 205, type: "link", path: "/Applications" },
      ],
    },
  };
  const next = inPackage ? { ...json, build: nextSection } : nextSection;
  // The resources folder comes from the user's config as written; the native writer's
  // confinement to the project refuses one that leads outside it.
  return {
    kind,
    configPath: file.path,
    files: [
      { path: join(dir, resources, "background.png"), base64: pictures.standard },
      { path: join(dir, resources, "background@2x.png"), base64: pictures.retina },
      { path: file.path, text: serialise(next, file.content) },
    ],
  };
}
