import { describe, expect, it } from "vitest";
import { artboard } from "../../shared/design/testFixtures";
import { checkCreativeVideo } from "../videoDocument";
import { ANIMATE_FIRST, bannerFilm, bannerPurpose } from "./bannerExport";

describe("the film of an animated banner", () => {
  it.each([
    ["apple-search-video", "search", 1920, 1280],
    ["apple-header-video", "header", 3840, 1646],
  ] as const)("for %s is one design scene as long as the motion, at the placement's size", (target, purpose, width, height) => {
    expect(bannerPurpose(target)).toBe(purpose);
    const film = bannerFilm({ ...artboard("b1", "Banner"), motion: { duration: 6.5 } }, target, purpose);
    expect(film).toMatchObject({ store: "apple", schemaVersion: 2, purpose, width, height, fps: 30, posterTime: 0, music: null });
    expect(film.scenes).toEqual([
      { id: "b1", assetId: "", kind: "design", design: { target, artboardId: "b1" }, duration: 6.5, trimStart: 0, motion: "none", transition: "cut", text: {}, volume: 0 },
    ]);
    expect(checkCreativeVideo(film).ok).toBe(true);
  });

  it("needs an animated artboard", () => {
    expect(() => bannerFilm(artboard("b1"), "apple-search-video", "search")).toThrow(ANIMATE_FIRST);
  });
});
