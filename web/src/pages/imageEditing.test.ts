import { describe, expect, it } from "vitest";
import {
  draggedFocal,
  imageDisplayStyle,
  previewGeometry,
} from "./imageEditing";

describe("image editor preview", () => {
  it.each([
    // frame, crop, image aspect → width, height, can crop, overflow x, overflow y
    [undefined, "original", 9 / 19.5, [147.7, 320, false, false, false]],
    [undefined, "square", 9 / 19.5, [300, 300, true, false, true]],
    [undefined, "landscape", 16 / 9, [300, 168.75, true, false, false]],
    [undefined, "portrait", 16 / 9, [240, 320, true, true, false]],
    [
      "builtin:iphone-18-pro-black",
      "original",
      1242 / 2688,
      [155.6, 320, true, false, false],
    ],
    [
      "builtin:iphone-18-pro-black",
      "original",
      1,
      [155.6, 320, true, true, false],
    ],
  ] as const)("%s %s of aspect %d", (frame, crop, aspect, expected) => {
    const g = previewGeometry(frame, crop, aspect);
    expect([
      Math.round(g.width * 10) / 10,
      Math.round(g.height * 100) / 100,
      g.canCrop,
      g.overflowsX,
      g.overflowsY,
    ]).toEqual(expected);
  });

  it("moves the focal point against the pointer and keeps it within 0 to 100", () => {
    expect(draggedFocal(50, 10, 100)).toBe(40);
    expect(draggedFocal(50, -80, 100)).toBe(100);
    expect(draggedFocal(50, 80, 0)).toBe(50);
  });
});

describe("image display style", () => {
  it("shows size, shadow, crop and corners; a framed image starts at the top without corners", () => {
    expect(
      imageDisplayStyle({
        assetId: "a",
        appearance: {
          crop: "square",
          focalX: 30,
          focalY: 70,
          radius: 8,
          size: 80,
          shadow: "soft",
        },
      }),
    ).toEqual({
      container: { width: "80%", filter: "drop-shadow(0 12px 18px #00000020)" },
      picture: {
        objectPosition: "30% 70%",
        aspectRatio: "1 / 1",
        objectFit: "cover",
        borderRadius: "8px",
      },
    });
    expect(
      imageDisplayStyle({ assetId: "a", frame: "builtin:pixel-9-pro" }),
    ).toEqual({
      container: {},
      picture: { objectPosition: "50% 0%" },
    });
    expect(imageDisplayStyle({ assetId: "a" }).picture).toEqual({
      objectPosition: "50% 50%",
      borderRadius: "20px",
    });
  });
});
