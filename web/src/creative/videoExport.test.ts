// @vitest-environment node
import { describe, expect, it } from "vitest";
import { creativeVideoDocument } from "./videoDocument";
import { uploadFinishedVideo, videoDisplayType, type VideoUploadFunctions } from "./videoExport";

const film = creativeVideoDocument.parse({
  schemaVersion: 2,
  purpose: "header",
  width: 3840,
  height: 1646,
  fps: 30,
  posterTime: 1,
  scenes: [{ id: "a", assetId: "m", kind: "image", duration: 4 }],
});

describe("finished video upload", () => {
  it("has the native side send missing parts, then registers the video", async () => {
    const registered: Record<string, unknown>[] = [];
    const backend: VideoUploadFunctions = {
      startMediaUpload: async () => ({ id: "up" }),
      mediaUploadParts: async () => [
        { number: 1, url: null },
        { number: 2, url: "https://media.example/2" },
      ],
      finishMediaUpload: async () => ({ objectKey: "k" }),
      register: async (args) => (registered.push(args), "asset-3"),
    };
    const sent: unknown[] = [];
    const id = await uploadFinishedVideo(
      backend,
      { projectId: "p", fileName: "header.mp4", result: { id: "job", size: 9, checksum: "c", mimeType: "video/mp4" }, film, locale: "en-US", checkCancelled: () => undefined },
      { uploadPart: async (...args) => void sent.push(args) },
    );
    expect(id).toBe("asset-3");
    expect(sent).toEqual([["job", 2, "https://media.example/2"]]);
    expect(registered[0]).toMatchObject({ kind: "video", width: 3840, height: 1646, duration: 4, posterTime: 1, displayType: "PRODUCT_PAGE_HEADER_ASSET", objectKey: "k" });
  });

  it.each([
    [{ store: "ads" as const, purpose: "preview" as const }, "AD_VIDEO"],
    [{ store: "play" as const, purpose: "preview" as const }, "PLAY_PROMO_VIDEO"],
    [{ purpose: "search" as const }, "APP_STORE_SEARCH_RESULTS_ASSET"],
    [{ store: "apple" as const, purpose: "preview" as const }, "APP_PREVIEW"],
  ])("files %j as %s", (video, type) => {
    expect(videoDisplayType(video)).toBe(type);
  });
});
