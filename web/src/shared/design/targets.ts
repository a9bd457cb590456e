// Catalogue of design targets (what a design is for) and the lookups over it.
// Pure data and small functions; no state.

export type TargetStore = "apple" | "play" | "microsoft";
export type TargetFamily = "phone" | "tablet" | "watch" | "desktop" | "tv" | "vision";

export interface DesignTarget {
  id: string;
  label: string;
  store: TargetStore;
  family: TargetFamily;
  width: number;
  height: number;
  slot: string;
  minScreenshots: number;
  maxScreenshots: number;
  defaultFrameAssetId?: string;
  starterArtboards: number;
  minFontSize: number;
  exportFormat?: "png";
}

type Row = [
  id: string,
  label: string,
  store: TargetStore,
  family: TargetFamily,
  width: number,
  height: number,
  slot: string,
  min: number,
  max: number,
  frame: string | null,
  starter: number,
  minFont: number,
  exportPng?: true,
];

const ROWS: Row[] = [
  ["iphone-69-portrait", "iPhone Dynamic Island (large)", "apple", "phone", 1290, 2796, "APP_IPHONE_67", 1, 10, "builtin:iphone-frame", 5, 28],
  ["iphone-dynamic-island-medium", "iPhone Dynamic Island (medium)", "apple", "phone", 1206, 2622, "IPHONE_DYNAMIC_ISLAND_MEDIUM", 1, 10, "builtin:iphone-frame", 5, 28],
  ["iphone-duo-outer-portrait", "iPhone Duo outer (portrait)", "apple", "phone", 1398, 2034, "IPHONE_DUO_OUTER_PORTRAIT", 1, 10, null, 3, 28],
  ["iphone-duo-outer-landscape", "iPhone Duo outer (landscape)", "apple", "phone", 2034, 1398, "IPHONE_DUO_OUTER_LANDSCAPE", 1, 10, null, 3, 28],
  ["iphone-duo-inner-portrait", "iPhone Duo inner (portrait)", "apple", "phone", 2007, 2853, "IPHONE_DUO_INNER_PORTRAIT", 1, 10, null, 3, 28],
  ["iphone-duo-inner-landscape", "iPhone Duo inner (landscape)", "apple", "phone", 2853, 2007, "IPHONE_DUO_INNER_LANDSCAPE", 1, 10, null, 3, 28],
  ["ipad-13-portrait", 'iPad 13"', "apple", "tablet", 2064, 2752, "APP_IPAD_PRO_3GEN_129", 1, 10, "builtin:ipad-frame", 5, 32],
  ["watch-ultra", "Apple Watch Ultra", "apple", "watch", 410, 502, "APP_WATCH_ULTRA", 1, 10, null, 3, 22],
  ["watch-series-10", "Apple Watch Series 10", "apple", "watch", 416, 496, "APP_WATCH_SERIES_10", 1, 10, null, 3, 22],
  ["mac-16-10", "Mac", "apple", "desktop", 2880, 1800, "APP_DESKTOP", 1, 10, "builtin:macbook-pro-black", 5, 32],
  ["windows-16-9", "Windows", "microsoft", "desktop", 3840, 2160, "MS_DESKTOP", 1, 10, "builtin:laptop", 5, 40, true],
  ["apple-tv", "Apple TV", "apple", "tv", 3840, 2160, "APP_APPLE_TV", 1, 10, null, 3, 40],
  ["vision-pro", "Apple Vision Pro", "apple", "vision", 3840, 2160, "APP_APPLE_VISION_PRO", 1, 10, null, 3, 40],
  ["play-phone", "Android phone", "play", "phone", 1080, 1920, "phoneScreenshots", 2, 8, "builtin:android-frame", 5, 24],
  ["play-tablet-7", 'Android 7" tablet', "play", "tablet", 1200, 1920, "sevenInchScreenshots", 1, 8, "builtin:android-frame", 5, 24],
  ["play-tablet-10", 'Android 10" tablet', "play", "tablet", 1600, 2560, "tenInchScreenshots", 1, 8, "builtin:android-frame", 5, 24],
  ["play-wear", "Wear OS", "play", "watch", 384, 384, "wearScreenshots", 1, 8, null, 3, 20],
  ["play-tv", "Android TV", "play", "tv", 1920, 1080, "tvScreenshots", 1, 8, null, 3, 24],
  ["splash-phone", "Phone", "apple", "phone", 1290, 2796, "SPLASH_PHONE", 1, 1, null, 1, 28],
  ["splash-tablet", "Tablet", "apple", "tablet", 2064, 2752, "SPLASH_TABLET", 1, 1, null, 1, 32],
  ["play-feature-graphic", "Feature graphic", "play", "phone", 1024, 500, "PLAY_FEATURE_GRAPHIC", 1, 1, null, 1, 18],
  ["mac-installer", "Installer", "apple", "desktop", 1320, 800, "MAC_DMG_BACKGROUND", 1, 1, null, 1, 20, true],
  ["apple-header", "Header 21:9", "apple", "phone", 3840, 1646, "PRODUCT_PAGE_HEADER_ASSET", 1, 1, "builtin:iphone-frame", 1, 48, true],
  ["apple-search", "Search Results 3:2", "apple", "phone", 3840, 2560, "APP_STORE_SEARCH_RESULTS_ASSET", 1, 1, "builtin:iphone-frame", 1, 64, true],
  ["apple-universal", "Universal 16:9", "apple", "phone", 5244, 2950, "APPLE_UNIVERSAL_CREATIVE", 1, 1, "builtin:iphone-frame", 1, 56, true],
  ["apple-header-video", "Header video 21:9", "apple", "phone", 3840, 1646, "PRODUCT_PAGE_HEADER_VIDEO", 1, 1, "builtin:iphone-frame", 1, 48, true],
  ["apple-search-video", "Search video 3:2", "apple", "phone", 3840, 2560, "APP_STORE_SEARCH_RESULTS_VIDEO", 1, 1, "builtin:iphone-frame", 1, 64, true],
];

export const DESIGN_TARGETS: readonly DesignTarget[] = ROWS.map(
  ([id, label, store, family, width, height, slot, min, max, frame, starter, minFont, png]) => ({
    id,
    label,
    store,
    family,
    width,
    height,
    slot,
    minScreenshots: min,
    maxScreenshots: max,
    ...(frame ? { defaultFrameAssetId: frame } : {}),
    starterArtboards: starter,
    minFontSize: minFont,
    ...(png ? { exportFormat: "png" as const } : {}),
  }),
);

export const DESIGN_TARGET_IDS: readonly string[] = DESIGN_TARGETS.map((t) => t.id);
export const DEFAULT_TARGET_ID = "iphone-69-portrait";

/** The first 18 rows: the store devices whose screenshots a design produces. */
export const STORE_DEVICE_TARGET_IDS: readonly string[] = DESIGN_TARGET_IDS.slice(0, 18);

const byId = new Map(DESIGN_TARGETS.map((t) => [t.id, t]));

export function findTarget(id: string | undefined | null): DesignTarget | undefined {
  return id == null ? undefined : byId.get(id);
}

export function targetOrFallback(id: string | undefined | null): DesignTarget {
  return findTarget(id) ?? (byId.get(DEFAULT_TARGET_ID) as DesignTarget);
}

export const isSplashTarget = (id: string) => id === "splash-phone" || id === "splash-tablet";
export const isFeatureGraphicTarget = (id: string) => id === "play-feature-graphic";
export const isInstallerTarget = (id: string) => id === "mac-installer";
export const isAppleCreativeTarget = (id: string) =>
  id === "apple-header" || id === "apple-search" || id === "apple-universal";
export const isAppleCreativeVideoTarget = (id: string) =>
  id === "apple-header-video" || id === "apple-search-video";
export const isStoreDeviceTarget = (id: string) => STORE_DEVICE_TARGET_IDS.includes(id);

/** A target that is not a store device. */
export function isSpecialTarget(id: string): boolean {
  return (
    isSplashTarget(id) ||
    isFeatureGraphicTarget(id) ||
    isInstallerTarget(id) ||
    isAppleCreativeTarget(id) ||
    isAppleCreativeVideoTarget(id)
  );
}

/** Targets whose boxes stay put when a design moves between two of them. */
export function isFixedLayoutTarget(id: string): boolean {
  return isAppleCreativeTarget(id) || isAppleCreativeVideoTarget(id) || isFeatureGraphicTarget(id);
}

const PARTNERS: Record<string, string> = {
  "apple-header": "apple-header-video",
  "apple-header-video": "apple-header",
  "apple-search": "apple-search-video",
  "apple-search-video": "apple-search",
};

/** The still target of a video target and the other way round. */
export function stillVideoPartner(id: string): string | undefined {
  return PARTNERS[id];
}

/** Store device targets among the ids, in catalogue order. */
export function storeDevicesOf(ids: readonly string[]): string[] {
  const wanted = new Set(ids);
  return STORE_DEVICE_TARGET_IDS.filter((id) => wanted.has(id));
}

export function offeredDevices(ids?: readonly string[] | null): string[] {
  if (!ids) return STORE_DEVICE_TARGET_IDS.filter((id) => targetOrFallback(id).family !== "desktop");
  return storeDevicesOf(ids);
}

const PRIMARY_ORDER = [
  "iphone-69-portrait",
  "play-phone",
  "ipad-13-portrait",
  "play-tablet-10",
  "mac-16-10",
  "windows-16-9",
];

export function primaryTarget(ids?: readonly string[] | null): string {
  const offered = offeredDevices(ids);
  return PRIMARY_ORDER.find((id) => offered.includes(id)) ?? DEFAULT_TARGET_ID;
}

export function preferredTarget(ids?: readonly string[] | null): string {
  if (ids?.includes(DEFAULT_TARGET_ID)) return DEFAULT_TARGET_ID;
  return ids?.[0] ?? DEFAULT_TARGET_ID;
}

export type PlatformMix = "mobile" | "desktop" | "both";

export function platformMix(ids?: readonly string[] | null): PlatformMix {
  const devices = storeDevicesOf(ids ?? []);
  const desktops = devices.filter((id) => targetOrFallback(id).family === "desktop");
  if (desktops.length === 0) return "mobile";
  return desktops.length === devices.length ? "desktop" : "both";
}

export const isDesktopOnly = (ids?: readonly string[] | null) => platformMix(ids) === "desktop";

export type StoreGroup = "apple" | "play" | "desktop";
export const STORE_GROUPS: readonly { id: StoreGroup; label: string }[] = [
  { id: "apple", label: "App Store" },
  { id: "play", label: "Google Play" },
  { id: "desktop", label: "Desktop" },
];

export function storeGroupOf(target: DesignTarget): StoreGroup {
  if (target.family === "desktop") return "desktop";
  return target.store === "play" ? "play" : "apple";
}

export function belongsToStore(target: DesignTarget, store: TargetStore): boolean {
  return target.store === store && target.family !== "desktop";
}

/** How many artboards a design may hold, spares included. */
export function designLimit(target: DesignTarget): number {
  if (isAppleCreativeTarget(target.id) || isAppleCreativeVideoTarget(target.id)) return 10;
  return target.maxScreenshots > 1 ? 20 : target.maxScreenshots;
}

/** Whether one more artboard in use (not excluded) may be added. */
export function canAddArtboard(
  target: DesignTarget,
  artboards: readonly { excluded?: boolean }[],
): boolean {
  return artboards.filter((a) => !a.excluded).length < target.maxScreenshots;
}

export function isLandscape(target: { width: number; height: number }): boolean {
  return target.width > target.height;
}

export function compatibleTargets(a: DesignTarget, b: DesignTarget): boolean {
  return (
    Boolean(a.defaultFrameAssetId) === Boolean(b.defaultFrameAssetId) &&
    isLandscape(a) === isLandscape(b)
  );
}

export interface Rect {
  x: number;
  y: number;
  width: number;
  height: number;
}

const SAFE_AREAS: Record<string, { ref: [number, number]; box: [number, number, number, number] }> = {
  "apple-header": { ref: [3840, 1646], box: [1097, 493, 2743, 1154] },
  "apple-search": { ref: [3840, 2560], box: [836, 765, 3004, 1795] },
  "apple-universal": { ref: [5244, 2950], box: [1921, 660, 3323, 1622] },
};

/** The part of Apple's art that is never cropped, scaled to the artboard. */
export function safeArea(targetId: string, width: number, height: number): Rect | undefined {
  const area = SAFE_AREAS[targetId.replace(/-video$/, "")];
  if (!area) return undefined;
  const sx = width / area.ref[0];
  const sy = height / area.ref[1];
  const [left, top, right, bottom] = area.box;
  return { x: left * sx, y: top * sy, width: (right - left) * sx, height: (bottom - top) * sy };
}

/** The disk-image window an installer background is made for, in window points. */
export const INSTALLER_WINDOW = {
  window: { width: 660, height: 400 },
  dmgWindow: { width: 660, height: 428 },
  appIcon: { x: 180, y: 205 },
  applications: { x: 480, y: 205 },
  iconSize: 128,
  labelSize: 14,
  labelOffset: 84,
} as const;

/**
 * App Store slots of stored designs that Apple's ScreenshotDisplayType does not list. Designs keep
 * them; publishing refuses them with `unpublishableSlotMessage`.
 */
export const APPLE_SLOTS_WITHOUT_DISPLAY_TYPE: readonly string[] = [
  "IPHONE_DYNAMIC_ISLAND_MEDIUM",
  "IPHONE_DUO_OUTER_PORTRAIT",
  "IPHONE_DUO_OUTER_LANDSCAPE",
  "IPHONE_DUO_INNER_PORTRAIT",
  "IPHONE_DUO_INNER_LANDSCAPE",
];

/** Why screenshots of this target cannot go to App Store Connect, or nothing when they can. */
export function unpublishableSlotMessage(target: DesignTarget): string | undefined {
  if (!APPLE_SLOTS_WITHOUT_DISPLAY_TYPE.includes(target.slot)) return undefined;
  return `App Store Connect has no screenshot slot for ${target.label} yet. Export the images instead.`;
}
