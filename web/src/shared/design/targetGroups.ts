// The device targets the frame needs to know about: which store or family a target belongs to
// and the default mockup frame of a project's lead target.

export type TargetGroup = "appStore" | "googlePlay" | "desktop";

const DESKTOP = new Set(["mac", "windows", "linux", "mac-16-10", "windows-16-9"]);

export function targetGroup(target: string): TargetGroup | null {
  if (DESKTOP.has(target)) return "desktop";
  if (/^(iphone|ipad|apple-|watch-|vision-)/.test(target)) return "appStore";
  if (target.startsWith("android") || target.startsWith("play-")) return "googlePlay";
  return null;
}

/** Has targets, and every known one is of the desktop family. */
export function isDesktopOnly(targets: readonly string[] | undefined): boolean {
  if (!targets || targets.length === 0) return false;
  const known = targets.map(targetGroup).filter((g): g is TargetGroup => g !== null);
  return known.length > 0 && known.every((g) => g === "desktop");
}

/** The platform labels of a project's card; a project without targets counts for both stores. */
export function platformLabels(targets: readonly string[] | undefined): ("Apple" | "Android" | "Desktop")[] {
  const groups = new Set(targets && targets.length > 0 ? targets.map(targetGroup) : ["appStore", "googlePlay"]);
  const out: ("Apple" | "Android" | "Desktop")[] = [];
  if (groups.has("appStore")) out.push("Apple");
  if (groups.has("googlePlay")) out.push("Android");
  if (groups.has("desktop")) out.push("Desktop");
  return out;
}

export interface MockupFrame {
  id: string;
  /** Width over height of the whole frame. */
  width: number;
  height: number;
  /** Screen rectangle as fractions of the frame. */
  screen: { x: number; y: number; width: number; height: number };
  /** Screen corner radius as a fraction of the frame width. */
  radius: number;
}

const FRAMES: Record<string, MockupFrame> = {
  "iphone-6.9": { id: "iphone-6.9", width: 440, height: 956, screen: { x: 0.045, y: 0.021, width: 0.91, height: 0.958 }, radius: 0.14 },
  "android-phone": { id: "android-phone", width: 412, height: 892, screen: { x: 0.04, y: 0.02, width: 0.92, height: 0.96 }, radius: 0.08 },
  "ipad-13": { id: "ipad-13", width: 1032, height: 1376, screen: { x: 0.035, y: 0.027, width: 0.93, height: 0.946 }, radius: 0.03 },
  "android-tablet-10": { id: "android-tablet-10", width: 800, height: 1280, screen: { x: 0.04, y: 0.025, width: 0.92, height: 0.95 }, radius: 0.03 },
  mac: { id: "mac", width: 1440, height: 900, screen: { x: 0.02, y: 0.03, width: 0.96, height: 0.94 }, radius: 0.01 },
  windows: { id: "windows", width: 1440, height: 900, screen: { x: 0.02, y: 0.03, width: 0.96, height: 0.94 }, radius: 0.005 },
};

// The designer's target of each frame, in lead order; the frame's own names count too.
const LEAD_ORDER: [target: string, frame: string][] = [
  ["iphone-69-portrait", "iphone-6.9"],
  ["play-phone", "android-phone"],
  ["ipad-13-portrait", "ipad-13"],
  ["play-tablet-10", "android-tablet-10"],
  ["mac-16-10", "mac"],
  ["windows-16-9", "windows"],
];

export function mockupFrameFor(targets: readonly string[] | undefined): MockupFrame {
  const lead = LEAD_ORDER.find(([target, frame]) => targets?.includes(target) || targets?.includes(frame));
  return FRAMES[lead?.[1] ?? "iphone-6.9"]!;
}
