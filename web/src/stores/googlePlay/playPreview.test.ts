import { describe, expect, it } from "vitest";
import type { EditorAsset } from "../../backend/storeRecords";
import { previewImages } from "./playPreview";

const asset = (id: string, fields: Partial<EditorAsset>): EditorAsset => ({ _id: id, projectId: "p1", url: `https://storage.example/${id}.png`, ...fields });

describe("previewImages", () => {
  it("maps mirrored images to Google Play's types and puts a language's own feature graphic over the mirrored one", () => {
    const assets = [
      asset("phone", { origin: "play", locale: "en-US", displayType: "PLAY_PHONE", order: 1 }),
      asset("fg-en", { origin: "play", locale: "en-US", displayType: "PLAY_FEATURE_GRAPHIC" }),
      asset("fg-de", { origin: "play", locale: "de-DE", displayType: "PLAY_FEATURE_GRAPHIC" }),
      asset("tv", { origin: "play", locale: "en-US", displayType: "tvScreenshots", order: 0 }),
      asset("designed", { locale: "en-US", displayType: "PLAY_PHONE" }),
      asset("unaddressed", { origin: "play", locale: "en-US", displayType: "PLAY_PHONE", url: null }),
    ];
    const images = previewImages(assets, [{ locale: "en-US", url: "https://storage.example/mine.png", origin: "upload" }]);
    expect(images).toEqual([
      { locale: "en-US", imageType: "phoneScreenshots", url: "https://storage.example/phone.png", order: 1 },
      { locale: "de-DE", imageType: "featureGraphic", url: "https://storage.example/fg-de.png", order: 0 },
      { locale: "en-US", imageType: "tvScreenshots", url: "https://storage.example/tv.png", order: 0 },
      { locale: "en-US", imageType: "featureGraphic", url: "https://storage.example/mine.png", order: 0 },
    ]);
  });
});
