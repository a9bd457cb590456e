import { findTarget, storeDevicesOf, targetOrFallback, type DesignTarget } from "../shared/design/targets";
import type { ProjectBrief } from "./brief";
import { plainBrief } from "./brief";

/** Version strings compared number by number; missing parts count as 0. */
export function compareVersions(a: string, b: string): number {
  const pa = a.split(".").map((p) => Number.parseInt(p, 10) || 0);
  const pb = b.split(".").map((p) => Number.parseInt(p, 10) || 0);
  for (let i = 0; i < Math.max(pa.length, pb.length); i++) {
    const d = (pa[i] ?? 0) - (pb[i] ?? 0);
    if (d !== 0) return Math.sign(d);
  }
  return 0;
}

export function latestVersion<T extends { versionString: string }>(versions: readonly T[]): T | undefined {
  return versions.reduce<T | undefined>((best, v) => (!best || compareVersions(v.versionString, best.versionString) > 0 ? v : best), undefined);
}

/** The latest version with its last number raised by one. */
export function nextVersion(latest: string): string {
  const parts = latest.split(".");
  const last = Number.parseInt(parts[parts.length - 1] ?? "0", 10) || 0;
  parts[parts.length - 1] = String(last + 1);
  return parts.join(".");
}

export const VERSION_PATTERN = /^\d+(\.\d+)*$/;

export function versionWarning(newVersion: string, latest: string | undefined): string | null {
  if (!latest || newVersion.trim() === "") return null;
  return compareVersions(newVersion.trim(), latest) > 0 ? null : `Apple needs a version above ${latest}`;
}

export interface StoreLinks {
  targets: string[];
  asc: { on: boolean; credentialId?: string; appId?: string; versionId?: string; createVersion: boolean; newVersion: string; copyright: string };
  play: { on: boolean; credentialId?: string; packageName: string };
}

const storeOf = (id: string) => {
  const t = findTarget(id);
  if (!t || t.family === "desktop") return null;
  return t.store;
};

export const hasAppleDevice = (targets: readonly string[]) => targets.some((t) => storeOf(t) === "apple");
export const hasPlayDevice = (targets: readonly string[]) => targets.some((t) => storeOf(t) === "play");

/** App Store linking is complete with credential, app and a version (or "Create new version" with a latest one to read). */
export function ascComplete(links: StoreLinks, latest: string | undefined): boolean {
  const a = links.asc;
  if (!a.on || !a.credentialId || !a.appId) return false;
  return a.createVersion ? latest !== undefined : Boolean(a.versionId);
}

export const playComplete = (links: StoreLinks) => links.play.on && Boolean(links.play.credentialId) && links.play.packageName.trim() !== "";

/** Whether the Screenshots step is offered. */
export function importPossible(links: StoreLinks, latest: string | undefined): boolean {
  return (ascComplete(links, latest) && hasAppleDevice(links.targets)) || (playComplete(links) && hasPlayDevice(links.targets));
}

export type StepId = "app" | "brief" | "stores" | "screenshots";
export const STEP_TITLES: Record<StepId, string> = { app: "App", brief: "Brief", stores: "Stores", screenshots: "Screenshots" };

export function wizardSteps(links: StoreLinks, latest: string | undefined): StepId[] {
  return importPossible(links, latest) ? ["app", "brief", "stores", "screenshots"] : ["app", "brief", "stores"];
}

/** Whether the Stores step may continue. */
export function storesReady(links: StoreLinks): boolean {
  if (storeDevicesOf(links.targets).length === 0) return false;
  const a = links.asc;
  if (a.on) {
    if (!a.credentialId || !a.appId) return false;
    if (a.createVersion ? !(VERSION_PATTERN.test(a.newVersion.trim()) && a.copyright.trim() !== "") : !a.versionId) return false;
  }
  if (links.play.on && !(links.play.credentialId && links.play.packageName.trim() !== "")) return false;
  return true;
}

/** The brief stored with a new project. */
export function briefForCreation(aiBrief: ProjectBrief | null, description: string): ProjectBrief | undefined {
  if (aiBrief) return description ? { ...aiBrief, summary: description } : aiBrief;
  return description ? plainBrief(description) : undefined;
}

export interface StoreShot {
  store: "apple" | "play";
  locale: string;
  fileName: string;
  url: string;
  width: number;
  height: number;
  order: number;
}

export interface ImportSet {
  locale: string;
  shots: StoreShot[];
}

export interface AscPulledShot {
  displayType: string;
  downloadUrl?: string | null;
  locale: string;
  fileName: string;
  width: number;
  height: number;
  order: number;
}

export interface PlayPulledImage {
  imageType: string;
  url?: string | null;
  locale: string;
  order: number;
}

/** The group of the project's language when it has any, else the language with the most screenshots. */
function pickGroup(shots: StoreShot[], primary: string): ImportSet | null {
  if (shots.length === 0) return null;
  const byLocale = new Map<string, StoreShot[]>();
  for (const s of shots) byLocale.set(s.locale, [...(byLocale.get(s.locale) ?? []), s]);
  let locale = primary;
  if (!byLocale.get(primary)?.length) {
    locale = [...byLocale.entries()].reduce((best, e) => (e[1].length > (byLocale.get(best)?.length ?? 0) ? e[0] : best), shots[0]!.locale);
  }
  return { locale, shots: [...byLocale.get(locale)!].sort((a, b) => a.order - b.order) };
}

/** The screenshots to import for each chosen store device. */
export function collectImports(
  targets: readonly string[],
  primary: string,
  asc: readonly AscPulledShot[],
  play: readonly PlayPulledImage[],
): Record<string, ImportSet> {
  const out: Record<string, ImportSet> = {};
  for (const id of storeDevicesOf(targets)) {
    const t = targetOrFallback(id);
    if (t.family === "desktop") continue;
    const shots: StoreShot[] =
      t.store === "apple"
        ? asc
            .filter((s) => s.displayType === t.slot && s.downloadUrl)
            .map((s) => ({ store: "apple", locale: s.locale, fileName: s.fileName, url: s.downloadUrl!, width: s.width, height: s.height, order: s.order }))
        : play
            .filter((p) => p.imageType === t.slot && p.url)
            .map((p) => ({
              store: "play",
              locale: p.locale,
              fileName: `${p.locale}-${p.imageType}-${p.order + 1}.png`,
              url: p.url!,
              width: t.width,
              height: t.height,
              order: p.order,
            }));
    const group = pickGroup(shots, primary);
    if (group) out[id] = group;
  }
  return out;
}

/** Per chosen store device: the count to import, capped at its maximum, and the group's language. */
export function importCounts(targets: readonly string[], sets: Record<string, ImportSet>): { target: DesignTarget; count: number; locale?: string }[] {
  return storeDevicesOf(targets)
    .map((id) => targetOrFallback(id))
    .filter((t) => t.family !== "desktop")
    .map((t) => {
      const set = sets[t.id];
      return { target: t, count: set ? Math.min(set.shots.length, t.maxScreenshots) : 0, ...(set ? { locale: set.locale } : {}) };
    });
}

/** The main target of a new project: the large iPhone when chosen, else the first chosen one. */
export const mainTarget = (targets: readonly string[]) => (targets.includes("iphone-69-portrait") ? "iphone-69-portrait" : targets[0]!);

export const COPY_PROMPT = (name: string) =>
  `Analyse the app "${name}" as a product, not as a code review. Inspect the README and product docs, the manifests, the routes and navigation, the main screens and the features users see. Ignore tests, generated files, build output, dependencies, implementation trivia and every secret. Answer in plain text with: a short summary of what the app does, the target users, the key features, what sets it apart, the recommended tone of voice, and App Store keywords. Do not include code, credentials, keys or tokens.`;
