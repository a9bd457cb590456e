// Modes the screenshots section remembers per project in local storage.
// Storage that cannot be read or written never fails a view.
import { localStore } from "../../store/browserStorage";
import { appKey } from "../../store/identity";

export const SCREENSHOTS_MODES = [
  "screenshots",
  "play-screenshots",
  "feature-graphic",
  "installer",
  "header",
  "search",
  "videos",
  "play-videos",
  "ad-videos",
] as const;
export type ScreenshotsMode = (typeof SCREENSHOTS_MODES)[number];
export type ArtPlacement = "header" | "search";
export type ArtFormat = "image" | "video";

const modeKey = (projectId: string) => appKey(`screenshots-mode:${projectId}`);
const formatKey = (projectId: string, placement: ArtPlacement) => appKey(`art-format:${projectId}:${placement}`);

function read(key: string, storage: Storage | null): string | null {
  try {
    return storage?.getItem(key) ?? null;
  } catch {
    return null;
  }
}

function write(key: string, value: string, storage: Storage | null): void {
  try {
    storage?.setItem(key, value);
  } catch {
    // Private mode or a full quota: the mode is simply not remembered.
  }
}

export function readScreenshotsMode(projectId: string, storage = localStore()): ScreenshotsMode {
  const stored = read(modeKey(projectId), storage);
  return (SCREENSHOTS_MODES as readonly string[]).includes(stored ?? "") ? (stored as ScreenshotsMode) : "screenshots";
}

export function writeScreenshotsMode(projectId: string, mode: ScreenshotsMode, storage = localStore()): void {
  write(modeKey(projectId), mode, storage);
}

/** Remembers `mode` for a project that has no remembered mode yet (a sample project's first look). */
export function rememberScreenshotsModeOnce(projectId: string, mode: ScreenshotsMode, storage = localStore()): void {
  if (read(modeKey(projectId), storage) === null) write(modeKey(projectId), mode, storage);
}

export function readArtFormat(projectId: string, placement: ArtPlacement, storage = localStore()): ArtFormat {
  return read(formatKey(projectId, placement), storage) === "video" ? "video" : "image";
}

export function writeArtFormat(
  projectId: string,
  placement: ArtPlacement,
  format: ArtFormat,
  storage = localStore(),
): void {
  write(formatKey(projectId, placement), format, storage);
}

/** Remembers the mode and switches the project to its screenshots tab. */
export function openScreenshotsMode(
  projectId: string,
  mode: "feature-graphic" | "play-videos",
  setProjectTab: (projectId: string, tab: string) => void,
  storage = localStore(),
): void {
  writeScreenshotsMode(projectId, mode, storage);
  setProjectTab(projectId, "screenshots");
}
