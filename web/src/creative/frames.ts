// Catalogue of device frames: pictures of devices drawn around a screenshot,
// each with the rectangle of its transparent screen.
import type { DesignTarget, Rect } from "../shared/design/targets";

export type FrameGroup =
  | "iphone"
  | "ipad"
  | "android-phone"
  | "android-tablet"
  | "mac"
  | "laptop"
  | "windows";

export interface FrameScreen extends Rect {
  /** Corner radius as a fraction of the frame's width. */
  radius: number;
}

export interface DeviceFrame {
  id: string;
  name: string;
  group: FrameGroup;
  intrinsicSize: { width: number; height: number };
  /** The screen as fractions of the picture. */
  screen: FrameScreen;
  /** Picture shipped with the interface. */
  assetUrl: string;
}

/** Where the frame pictures are served from (made by scripts/make-device-frames). */
export const FRAME_ASSET_BASE = "/mockups/";

type Row = [
  id: string,
  name: string,
  group: FrameGroup,
  size: [number, number],
  screen: [number, number, number, number],
  radius: number,
  file: string,
];

const ROWS: Row[] = [
  ["builtin:iphone-frame", "iPhone portrait", "iphone", [878, 1784], [44, 38, 790, 1708], 0.105, "mockup-iphone.webp"],
  ["builtin:iphone-18-pro-black", "iPhone 18 Pro Black", "iphone", [1167, 2400], [48, 41, 1071, 2318], 0.1434, "mockup-iphone-18-pro-black.webp"],
  ["builtin:iphone-18-pro-silver", "iPhone 18 Pro Silver", "iphone", [1167, 2400], [48, 41, 1071, 2318], 0.1434, "mockup-iphone-18-pro-silver.webp"],
  ["builtin:iphone-18-pro-glacier", "iPhone 18 Pro Glacier", "iphone", [1167, 2400], [48, 41, 1071, 2318], 0.1434, "mockup-iphone-18-pro-glacier.webp"],
  ["builtin:iphone-18-pro-burgundy", "iPhone 18 Pro Burgundy", "iphone", [1167, 2400], [48, 41, 1071, 2318], 0.1434, "mockup-iphone-18-pro-burgundy.webp"],
  ["builtin:iphone-duo-folded-night", "iPhone Duo Night Sky", "iphone", [1737, 2400], [94, 63, 1580, 2283], 0.0157, "mockup-iphone-duo-folded-night.webp"],
  ["builtin:iphone-duo-folded-white", "iPhone Duo Star White", "iphone", [1737, 2400], [94, 63, 1580, 2283], 0.0157, "mockup-iphone-duo-folded-white.webp"],
  ["builtin:iphone-duo-open-night", "iPhone Duo Open Night Sky", "iphone", [1710, 2400], [55, 56, 1606, 2295], 0.0759, "mockup-iphone-duo-open-night.webp"],
  ["builtin:iphone-duo-open-white", "iPhone Duo Open Star White", "iphone", [1710, 2400], [55, 56, 1606, 2295], 0.0759, "mockup-iphone-duo-open-white.webp"],
  ["builtin:ipad-frame", "iPad portrait", "ipad", [1531, 2000], [67, 74, 1392, 1855], 0.018, "mockup-ipad.webp"],
  ["builtin:ipad-pro-13-black", "iPad Pro Space Black", "ipad", [1838, 2400], [72, 75, 1690, 2253], 0.026, "mockup-ipad-pro-13-black.webp"],
  ["builtin:ipad-pro-13-silver", "iPad Pro Silver", "ipad", [1838, 2400], [72, 75, 1690, 2253], 0.026, "mockup-ipad-pro-13-silver.webp"],
  ["builtin:android-frame", "Android portrait", "android-phone", [1526, 3318], [37, 44, 1442, 3202], 0.092, "mockup-android.png"],
  ["builtin:pixel-9-pro", "Pixel 9 Pro", "android-phone", [1136, 2400], [46, 47, 1037, 2309], 0.1262, "mockup-pixel-9-pro.webp"],
  ["builtin:pixel-9-pro-fold", "Pixel 9 Pro Fold", "android-phone", [1161, 2400], [86, 64, 1019, 2282], 0.1176, "mockup-pixel-9-pro-fold-closed.webp"],
  ["builtin:pixel-tablet", "Pixel Tablet", "android-tablet", [1576, 2400], [101, 100, 1377, 2200], 0.0173, "mockup-pixel-tablet.webp"],
  ["builtin:pixel-9-pro-fold-open", "Pixel 9 Pro Fold Open", "android-tablet", [2204, 2274], [60, 60, 2080, 2156], 0.0527, "mockup-pixel-9-pro-fold-open.webp"],
  ["builtin:macbook-pro-black", "MacBook Pro Space Black", "mac", [2400, 1449], [245, 34, 1910, 1241], 0.0033, "mockup-macbook-pro-black.webp"],
  ["builtin:macbook-pro-silver", "MacBook Pro Silver", "mac", [2400, 1448], [245, 33, 1910, 1241], 0.0033, "mockup-macbook-pro-silver.webp"],
  ["builtin:macos-window", "macOS window", "mac", [2400, 1649], [110, 146, 2180, 1363], 0.0117, "mockup-macos-window.webp"],
  ["builtin:laptop", "Laptop", "laptop", [2400, 1710], [195, 27, 2013, 1259], 0.001, "mockup-laptop.webp"],
  ["builtin:windows-window", "Windows window", "windows", [2400, 1661], [110, 158, 2180, 1363], 0.0067, "mockup-windows-window.webp"],
];

export const DEVICE_FRAMES: readonly DeviceFrame[] = ROWS.map(
  ([id, name, group, [w, h], [sx, sy, sw, sh], radius, file]) => ({
    id,
    name,
    group,
    intrinsicSize: { width: w, height: h },
    screen: { x: sx / w, y: sy / h, width: sw / w, height: sh / h, radius },
    assetUrl: FRAME_ASSET_BASE + file,
  }),
);

/** Pixel rectangle of each frame's screen, for the script that draws the pictures. */
export const FRAME_SCREEN_PIXELS: ReadonlyMap<string, readonly number[]> = new Map(
  ROWS.map((r) => [r[0], r[4]]),
);

export const DEFAULT_FRAME_ID = "builtin:iphone-frame";
const byId = new Map(DEVICE_FRAMES.map((f) => [f.id, f]));

export function findFrame(id: string | undefined | null): DeviceFrame | undefined {
  return id == null ? undefined : byId.get(id);
}

export function frameOrFallback(id: string | undefined | null): DeviceFrame {
  return findFrame(id) ?? (byId.get(DEFAULT_FRAME_ID) as DeviceFrame);
}

/** Height ÷ width of the frame picture; 1 for an unknown frame. */
export function frameAspect(id: string): number {
  const frame = findFrame(id);
  return frame ? frame.intrinsicSize.height / frame.intrinsicSize.width : 1;
}

export function frameGroupsOf(target: DesignTarget): FrameGroup[] {
  if (target.family === "desktop") return target.store === "apple" ? ["mac", "laptop"] : ["laptop", "windows"];
  if (target.family !== "phone" && target.family !== "tablet") return [];
  const phone = target.family === "phone";
  if (target.store === "apple") return [phone ? "iphone" : "ipad"];
  return [phone ? "android-phone" : "android-tablet"];
}

/** The default frame first, then every other frame of the target's groups. */
export function frameChoices(target: DesignTarget): DeviceFrame[] {
  const first = findFrame(target.defaultFrameAssetId);
  if (!first) return [];
  const groups = frameGroupsOf(target);
  return [first, ...DEVICE_FRAMES.filter((f) => f.id !== first.id && groups.includes(f.group))];
}

export function screenBox(frame: DeviceFrame, width: number, height: number): FrameScreen {
  const s = frame.screen;
  return {
    x: s.x * width,
    y: s.y * height,
    width: s.width * width,
    height: s.height * height,
    radius: s.radius * width,
  };
}

export interface CoverPlacement {
  scale: number;
  /** The visible part of the picture, in picture pixels. */
  source: Rect;
}

/** Fill the box with the picture, cropping what sticks out evenly on both sides. */
export function coverPlacement(
  pictureWidth: number,
  pictureHeight: number,
  box: { width: number; height: number },
): CoverPlacement {
  const pw = Math.max(1, pictureWidth);
  const ph = Math.max(1, pictureHeight);
  const scale = Math.max(box.width / pw, box.height / ph);
  const width = box.width / scale;
  const height = box.height / scale;
  return { scale, source: { x: (pw - width) / 2, y: (ph - height) / 2, width, height } };
}
