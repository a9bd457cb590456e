// The per-image editor's rules: the preview box, whether the picture overflows it, moving the
// focal point by dragging, and how an image with its appearance is shown.
import type { CSSProperties } from "react";
import { findFrame } from "../creative/public";
import type { SiteImage } from "../shared/website/websiteModel";

export type Appearance = NonNullable<SiteImage["appearance"]>;
export type Crop = Appearance["crop"];

export const EDITOR_FRAMES: readonly [string, string][] = [
  ["builtin:iphone-18-pro-black", "iPhone, black"],
  ["builtin:iphone-18-pro-silver", "iPhone, silver"],
  ["builtin:pixel-9-pro", "Pixel"],
  ["builtin:ipad-pro-13-black", "iPad, black"],
  ["builtin:ipad-pro-13-silver", "iPad, silver"],
  ["builtin:macbook-pro-black", "MacBook, black"],
  ["builtin:macbook-pro-silver", "MacBook, silver"],
];

const CROP_ASPECTS: Readonly<Record<Exclude<Crop, "original">, number>> = {
  square: 1,
  landscape: 16 / 9,
  portrait: 3 / 4,
};

export interface PreviewGeometry {
  width: number;
  height: number;
  /** Width ÷ height of the part of the box the picture fills. */
  visibleAspect: number;
  canCrop: boolean;
  overflowsX: boolean;
  overflowsY: boolean;
}

/** The preview box for an image of `imageAspect` (width ÷ height) with a frame or a crop. */
export function previewGeometry(
  frameId: string | undefined,
  crop: Crop,
  imageAspect: number,
): PreviewGeometry {
  const frame = findFrame(frameId);
  const aspect = frame
    ? frame.intrinsicSize.width / frame.intrinsicSize.height
    : crop === "original"
      ? imageAspect
      : CROP_ASPECTS[crop];
  const width = Math.min(300, 320 * aspect);
  const visibleAspect = frame
    ? (aspect * frame.screen.width) / frame.screen.height
    : aspect;
  const canCrop = Boolean(frame) || crop !== "original";
  return {
    width,
    height: width / aspect,
    visibleAspect,
    canCrop,
    overflowsX: canCrop && imageAspect > visibleAspect * 1.01,
    overflowsY: canCrop && visibleAspect > imageAspect * 1.01,
  };
}

/**
 * The focal value after a drag of `travel` pixels along one axis: the picture is drawn at
 * `scale` × its natural size, so `overflow` pixels of it lie outside the box.
 */
export function draggedFocal(
  start: number,
  travel: number,
  overflow: number,
): number {
  if (overflow <= 0) return start;
  return Math.min(100, Math.max(0, start - (travel * 100) / overflow));
}

/** How the website shows the image: container and picture styles. */
export function imageDisplayStyle(image: SiteImage): {
  container: CSSProperties;
  picture: CSSProperties;
} {
  const a = image.appearance;
  const container: CSSProperties = {};
  if (a?.size !== undefined) container.width = `${a.size}%`;
  if (a?.shadow === "soft")
    container.filter = "drop-shadow(0 12px 18px #00000020)";
  if (a?.shadow === "strong")
    container.filter = "drop-shadow(0 24px 32px #00000040)";
  const framed = Boolean(image.frame);
  const picture: CSSProperties = {
    objectPosition: `${a?.focalX ?? 50}% ${a?.focalY ?? (framed ? 0 : 50)}%`,
  };
  if (!framed) {
    const crop = a?.crop ?? "original";
    if (crop !== "original") {
      picture.aspectRatio = {
        square: "1 / 1",
        landscape: "16 / 9",
        portrait: "3 / 4",
      }[crop];
      picture.objectFit = "cover";
    }
    picture.borderRadius = `${a?.radius ?? 20}px`;
  }
  return { container, picture };
}
