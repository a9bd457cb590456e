import { describe, expect, it, vi } from "vitest";
import {
  IMAGE_REFUSED,
  IMAGE_UNOPENABLE,
  VIDEO_REFUSED,
  uploadSiteFiles,
  type SiteUploadDeps,
} from "./siteUploads";

function file(name: string, type: string, size = 10): File {
  const f = new File(["x"], name, { type });
  Object.defineProperty(f, "size", { value: size });
  return f;
}

function deps(
  sizes: Record<string, { width: number; height: number } | Error> = {},
): SiteUploadDeps {
  let n = 0;
  return {
    imageSize: async (f) => {
      const size = sizes[f.name] ?? { width: 1242, height: 2688 };
      if (size instanceof Error) throw size;
      return size;
    },
    videoProperties: async (f) => {
      if (f.name.startsWith("broken")) throw new Error("no metadata");
      return { width: 1080, height: 1920, duration: 12 };
    },
    uploadImage: vi.fn(async () => `img${++n}`),
    uploadVideo: vi.fn(async () => `vid${++n}`),
  };
}

const MiB = 1024 * 1024;

describe("website uploads", () => {
  it("takes only as many files as there is room for", async () => {
    const files = Array.from({ length: 9 }, (_, i) =>
      file(`s${i}.png`, "image/png"),
    );
    const d = deps();
    const batch = await uploadSiteFiles(files, 3, d);
    expect(batch).toEqual({
      added: [1, 2, 3].map((i) => ({
        assetId: `img${i}`,
        kind: "image",
        width: 1242,
        height: 2688,
      })),
      error: null,
    });
    expect(d.uploadImage).toHaveBeenCalledTimes(3);
  });

  it.each([
    ["an empty video", file("a.mp4", "video/mp4", 0), VIDEO_REFUSED],
    [
      "a video of 101 MiB",
      file("a.mov", "video/quicktime", 101 * MiB),
      VIDEO_REFUSED,
    ],
    [
      "a video without readable metadata",
      file("broken.webm", "video/webm"),
      VIDEO_REFUSED,
    ],
    ["a GIF", file("a.gif", "image/gif"), IMAGE_REFUSED],
    [
      "an image above 20 MiB",
      file("a.jpg", "image/jpeg", 20 * MiB + 1),
      IMAGE_REFUSED,
    ],
    [
      "an image that does not decode",
      file("bad.png", "image/png"),
      IMAGE_UNOPENABLE,
    ],
    [
      "an image without pixels",
      file("empty.png", "image/png"),
      IMAGE_UNOPENABLE,
    ],
    [
      "an image above 8192 px",
      file("huge.webp", "image/webp"),
      "huge.webp: this image is too large. Use one up to 8192 px per side and 40 megapixels.",
    ],
  ])(
    "refuses %s and keeps what went up before it",
    async (_, refused, message) => {
      const d = deps({
        "bad.png": new Error("decode"),
        "empty.png": { width: 0, height: 0 },
        "huge.webp": { width: 9000, height: 100 },
      });
      const batch = await uploadSiteFiles(
        [file("ok.png", "image/png"), refused, file("later.png", "image/png")],
        8,
        d,
      );
      expect(batch.error).toBe(message);
      expect(batch.added.map((a) => a.assetId)).toEqual(["img1"]);
    },
  );

  it("sends a video with its size for its frame", async () => {
    const batch = await uploadSiteFiles(
      [file("clip.mp4", "video/mp4", 5 * MiB)],
      8,
      deps(),
    );
    expect(batch.added).toEqual([
      { assetId: "vid1", kind: "video", width: 1080, height: 1920 },
    ]);
  });
});
