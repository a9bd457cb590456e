// The desktop installer background: its two pictures, and installing them into the linked
// app project's Tauri or electron-builder configuration.
import type { CommandOperations } from "../native/operations";
import type { SplashWriteFile } from "../native/types";
import { renderStill, type UrlLookup } from "./artboardRenderer";
import { bytesToBase64, setPngResolution } from "./imageExport";
import type { Artboard } from "../shared/design/schema";
import { INSTALLER_WINDOW } from "../shared/design/targets";

export const NO_INSTALLER_CONFIG = "No Tauri or electron-builder config found in the app folder";
export const TAURI_1_MESSAGE = "Tauri 1 has no DMG background setting. Update to Tauri 2 or use Export.";
export const RETINA_DPI = 144;

export interface ConfigCandidate {
  path: string;
  content: string;
}

export interface InstallerConfig {
  kind: "tauri" | "electron-builder";
  file: ConfigCandidate;
  /** The electron-builder settings are the `build` object of package.json. */
  inPackageJson: boolean;
}

const baseName = (path: string) => path.slice(path.lastIndexOf("/") + 1);
const depth = (path: string) => path.split("/").length - 1;

function parseObject(text: string): Record<string, unknown> | undefined {
  try {
    const value: unknown = JSON.parse(text);
    return value && typeof value === "object" && !Array.isArray(value) ? (value as Record<string, unknown>) : undefined;
  } catch {
    return undefined;
  }
}

const isObject = (v: unknown): v is Record<string, unknown> => !!v && typeof v === "object" && !Array.isArray(v);

function usesElectronBuilder(pkg: Record<string, unknown>): boolean {
  return isObject(pkg.build) && [pkg.dependencies, pkg.devDependencies].some((deps) => isObject(deps) && "electron-builder" in deps);
}

/** The configuration to change: the shallowest tauri.conf.json, else electron-builder.json, else an electron-builder package.json. */
export function findInstallerConfig(candidates: readonly ConfigCandidate[]): InstallerConfig {
  const sorted = [...candidates].sort((a, b) => depth(a.path) - depth(b.path));
  const named = (name: string) => sorted.find((c) => baseName(c.path) === name);
  const tauri = named("tauri.conf.json");
  if (tauri) return { kind: "tauri", file: tauri, inPackageJson: false };
  const builder = named("electron-builder.json");
  if (builder) return { kind: "electron-builder", file: builder, inPackageJson: false };
  const pkg = sorted.find((c) => baseName(c.path) === "package.json" && usesElectronBuilder(parseObject(c.content) ?? {}));
  if (pkg) return { kind: "electron-builder", file: pkg, inPackageJson: true };
  throw new Error(NO_INSTALLER_CONFIG);
}

/** The indentation a JSON file uses: the white space before the first quoted key starting a line. */
export function jsonIndent(text: string): string {
  return /^([ \t]+)"/m.exec(text)?.[1] ?? "  ";
}

export interface InstallerPictures {
  /** Base64 PNG at the artboard's full size, tagged 144 DPI. */
  retina: string;
  /** Base64 PNG at the installer window size. */
  standard: string;
}

/** The files to write (paths relative to the linked folder): the pictures and the changed configuration. */
export function planInstallerFiles(config: InstallerConfig, pictures: InstallerPictures): SplashWriteFile[] {
  const { path, content } = config.file;
  const dir = path.includes("/") ? path.slice(0, path.lastIndexOf("/") + 1) : "";
  const json = parseObject(content);
  if (!json) throw new Error(`${path} is not valid JSON`);
  const { window, dmgWindow, appIcon, applications, iconSize } = INSTALLER_WINDOW;
  const files: SplashWriteFile[] = [];
  if (config.kind === "tauri") {
    if ("tauri" in json && !("bundle" in json)) throw new Error(TAURI_1_MESSAGE);
    const bundle = isObject(json.bundle) ? json.bundle : (json.bundle = {});
    const macOS = isObject(bundle.macOS) ? bundle.macOS : (bundle.macOS = {});
    macOS.dmg = {
      ...(isObject(macOS.dmg) ? macOS.dmg : {}),
      background: "dmg/background.png",
      windowSize: { width: dmgWindow.width, height: dmgWindow.height },
      appPosition: { ...appIcon },
      applicationFolderPosition: { ...applications },
    };
    files.push({ path: `${dir}dmg/background.png`, base64: pictures.retina });
  } else {
    const section = config.inPackageJson ? (json.build as Record<string, unknown>) : json;
    const directories = isObject(section.directories) ? section.directories : {};
    const resources = typeof directories.buildResources === "string" && directories.buildResources ? directories.buildResources : "build";
    section.dmg = {
      ...(isObject(section.dmg) ? section.dmg : {}),
      background: `${resources}/background.png`,
      window: { width: window.width, height: window.height },
      iconSize,
      contents: [{ ...appIcon }, { ...applications, type: "link", path: "/Applications" }],
    };
    files.push({ path: `${dir}${resources}/background.png`, base64: pictures.standard });
    files.push({ path: `${dir}${resources}/background@2x.png`, base64: pictures.retina });
  }
  files.push({ path, text: `${JSON.stringify(json, null, jsonIndent(content))}\n` });
  return files;
}

/** The two installer pictures of an artboard: the window size, and the full size tagged 144 DPI. */
export async function renderInstallerPictures(artboard: Artboard, urls: UrlLookup): Promise<{ standard: Uint8Array; retina: Uint8Array }> {
  const full = new Uint8Array(await (await renderStill(artboard, urls)).arrayBuffer());
  const standard = new Uint8Array(await (await renderStill(artboard, urls, { size: { ...INSTALLER_WINDOW.window } })).arrayBuffer());
  return { standard, retina: setPngResolution(full, RETINA_DPI) };
}

/** Reads the linked folder's configurations and plans the installation of the artboard as installer background. */
export async function planInstallerInstall(
  commands: Pick<CommandOperations, "readInstallerConfigs">,
  folder: string,
  artboard: Artboard,
  urls: UrlLookup,
): Promise<SplashWriteFile[]> {
  const candidates = (await commands.readInstallerConfigs(folder)).filter(
    (c): c is ConfigCandidate & Record<string, unknown> => typeof c.path === "string" && typeof c.content === "string",
  );
  const config = findInstallerConfig(candidates);
  const pictures = await renderInstallerPictures(artboard, urls);
  return planInstallerFiles(config, { standard: bytesToBase64(pictures.standard), retina: bytesToBase64(pictures.retina) });
}
