// @vitest-environment node
import { resolveObjectURL } from "node:buffer";
import { describe, expect, it, vi } from "vitest";
import { pageFileUrl } from "./pageFiles";
import { uploadAiImage } from "./aiUploads";
import type { ImageCodec } from "./imageCodec";
import { thumbnailSize, uploadToStorage, webpName, type StorageFunctions } from "./r2Uploads";

const blob = (size: number, type: string) => new Blob([new Uint8Array(size).fill(7)], { type });

/** A codec whose images have a fixed size and whose encoder answers blobs of chosen sizes. */
function fakeCodec(width: number, height: number, encoded: Record<string, number | null>, alpha = false) {
  const draws: [number, number][] = [];
  const codec: ImageCodec = {
    decode: async () => ({
      width,
      height,
      draw: (w, h) => {
        draws.push([w, h]);
        return {
          encode: async (type) => (encoded[type] == null ? null : blob(encoded[type]!, type)),
          hasTransparency: () => alpha,
          release: () => {},
        };
      },
      release: () => {},
    }),
  };
  return { codec, draws };
}

function fakeStorage(address: string | null = "https://bucket.example/put") {
  const uploadUrl = address ?? undefined;
  const steps: string[] = [];
  const storage: StorageFunctions = {
    createUpload: vi.fn(async (a) => {
      steps.push(`grant ${a.fileName} ${a.mimeType} ${a.size}`);
      return { objectKey: `k/${a.fileName}`, uploadUrl, headers: { contentType: a.mimeType, cacheControl: "max-age=1" } };
    }),
    completeUpload: vi.fn(async (a) => void steps.push(`complete ${a.objectKey}`)),
  };
  const send = vi.fn(async (url: unknown, init?: RequestInit) => {
    steps.push(`put ${String(url)} ${JSON.stringify(init?.headers)}`);
    return new Response(null, { status: 200 });
  });
  return { storage, send: send as unknown as typeof fetch, steps, sendMock: send };
}

describe("thumbnail sizes", () => {
  it.each([
    [400, 300, null],
    [512, 200, null],
    [2048, 1024, { width: 384, height: 192 }],
    [513, 1, { width: 384, height: 1 }],
    [1000, 3000, { width: 128, height: 384 }],
    [0, 900, null],
  ])("%i x %i gives %j", (w, h, size) => {
    expect(thumbnailSize(w, h)).toEqual(size);
  });

  it.each([
    ["shot.png", "shot.webp"],
    [".png", ".png.webp"],
    ["archive.tar.gz", "archive.tar.webp"],
    ["noext", "noext.webp"],
  ])("%s is stored as %s after optimisation", (name, stored) => expect(webpName(name)).toBe(stored));
});

describe("uploadToStorage", () => {
  it("stores an optimised PNG as WebP with a thumbnail named after it, in order", async () => {
    const { codec, draws } = fakeCodec(2048, 1024, { "image/webp": 300 });
    const { storage, send, steps } = fakeStorage();
    const stored = await uploadToStorage(
      storage,
      { projectId: "p", fileName: "shot.png", mimeType: "image/png", body: blob(1000, "image/png"), thumbnail: true },
      { codec, native: false, fetch: send },
    );
    expect(stored).toMatchObject({ objectKey: "k/shot.webp", fileName: "shot.webp", mimeType: "image/webp", size: 300 });
    expect(stored.checksum).toMatch(/^[0-9a-f]{64}$/);
    expect(stored.thumbnail).toEqual({ objectKey: "k/shot-thumb.webp", size: 300 });
    expect(draws).toEqual([[2048, 1024], [384, 192]]);
    expect(steps.map((s) => s.split(" ").slice(0, 2).join(" "))).toEqual([
      "grant shot.webp",
      "put https://bucket.example/put",
      "complete k/shot.webp",
      "grant shot-thumb.webp",
      "put https://bucket.example/put",
      "complete k/shot-thumb.webp",
    ]);
  });

  it("falls back to JPEG, or PNG for transparent images, where WebP cannot be encoded", async () => {
    for (const [alpha, name] of [[false, "shot-thumb.jpg"], [true, "shot-thumb.png"]] as const) {
      const { codec } = fakeCodec(2048, 1024, { "image/jpeg": 100, "image/png": 120 }, alpha);
      const { storage, send } = fakeStorage();
      const stored = await uploadToStorage(
        storage,
        { projectId: "p", fileName: "shot.png", mimeType: "image/png", body: blob(1000, "image/png"), thumbnail: true },
        { codec, native: false, fetch: send },
      );
      expect(stored.fileName).toBe("shot.png");
      expect(stored.thumbnail?.objectKey).toBe(`k/${name}`);
    }
  });

  it("keeps SVG files unchanged and without a thumbnail", async () => {
    const { codec, draws } = fakeCodec(2048, 2048, { "image/webp": 10 });
    const { storage, send } = fakeStorage();
    const stored = await uploadToStorage(
      storage,
      { projectId: "p", fileName: "logo.svg", mimeType: "image/svg+xml", body: blob(900, "image/svg+xml"), thumbnail: true },
      { codec, native: false, fetch: send },
    );
    expect(stored).toMatchObject({ fileName: "logo.svg", mimeType: "image/svg+xml", size: 900 });
    expect(stored.thumbnail).toBeUndefined();
    expect(draws).toEqual([]);
  });

  it("uses the native optimiser only when its answer is smaller, and never with optimize false", async () => {
    const { storage, send } = fakeStorage();
    const bigger = vi.fn(async () => new ArrayBuffer(2000));
    const kept = await uploadToStorage(storage, { projectId: "p", fileName: "a.png", mimeType: "image/png", body: blob(1000, "image/png") }, { native: true, optimizeNative: bigger, fetch: send });
    expect(kept).toMatchObject({ fileName: "a.png", mimeType: "image/png", size: 1000 });

    const smaller = vi.fn(async () => new ArrayBuffer(10));
    const raw = await uploadToStorage(storage, { projectId: "p", fileName: "a.png", mimeType: "image/png", body: blob(1000, "image/png"), optimize: false }, { native: true, optimizeNative: smaller, fetch: send });
    expect(raw).toMatchObject({ fileName: "a.png", size: 1000 });
    expect(smaller).not.toHaveBeenCalled();

    const failing = vi.fn(async () => Promise.reject("no optimiser"));
    const fallback = await uploadToStorage(storage, { projectId: "p", fileName: "a.png", mimeType: "image/png", body: blob(1000, "image/png") }, { native: true, optimizeNative: failing, fetch: send });
    expect(fallback.size).toBe(1000);
  });

  it("keeps the file in the page after a grant without an upload address, sending nothing", async () => {
    const { storage, send, sendMock } = fakeStorage(null);
    const body = new Blob(["first picture"], { type: "image/png" });
    const stored = await uploadToStorage(storage, { projectId: "p", fileName: "a.png", mimeType: "image/png", body, optimize: false }, { fetch: send });
    expect(stored.objectKey).toBe("k/a.png");
    expect(sendMock).not.toHaveBeenCalled();
    expect(storage.completeUpload).not.toHaveBeenCalled();
    expect(await resolveObjectURL(pageFileUrl("k/a.png")!)?.text()).toBe("first picture");
    expect(pageFileUrl("k/other.png")).toBeUndefined();
  });

  it("fails with the status of a refused PUT and does not complete", async () => {
    const { storage } = fakeStorage();
    const send = (async () => new Response(null, { status: 403 })) as unknown as typeof fetch;
    await expect(
      uploadToStorage(storage, { projectId: "p", fileName: "a.png", mimeType: "image/png", body: blob(10, "image/png"), optimize: false }, { fetch: send }),
    ).rejects.toThrow("R2 upload failed (403)");
    expect(storage.completeUpload).not.toHaveBeenCalled();
  });

  it("still succeeds when the thumbnail cannot be stored", async () => {
    const warn = vi.spyOn(console, "warn").mockImplementation(() => {});
    const { codec } = fakeCodec(2048, 1024, { "image/webp": 300 });
    const { storage, send } = fakeStorage();
    vi.mocked(storage.createUpload).mockImplementation(async (a) => {
      if (a.fileName.includes("-thumb")) throw new Error("UPLOAD_FORBIDDEN");
      return { objectKey: "k", headers: { contentType: a.mimeType, cacheControl: "" } };
    });
    const stored = await uploadToStorage(storage, { projectId: "p", fileName: "a.png", mimeType: "image/png", body: blob(1000, "image/png"), optimize: false, thumbnail: true }, { codec, fetch: send });
    expect(stored.thumbnail).toBeUndefined();
    expect(warn).toHaveBeenCalledWith("Thumbnail upload failed", expect.any(Error));
  });
});

describe("uploadAiImage", () => {
  const answer = (status: number, body: string) => (async () => new Response(body, { status })) as unknown as typeof fetch;

  it("posts the image with its type and answers the storage id", async () => {
    const send = vi.fn(async () => new Response('{"storageId":"s1"}'));
    await expect(uploadAiImage("https://u", blob(3, ""), send as unknown as typeof fetch)).resolves.toBe("s1");
    expect(send).toHaveBeenCalledWith("https://u", expect.objectContaining({ method: "POST", headers: { "content-type": "image/png" } }));
  });

  it.each([
    [500, "{}", "Could not upload the image for AI"],
    [200, "{}", "The image upload returned no id"],
    [200, "not json", "The image upload returned no id"],
    [200, '{"storageId":5}', "The image upload returned no id"],
  ])("status %i with %s fails with %s", async (status, body, message) => {
    await expect(uploadAiImage("https://u", blob(3, "image/jpeg"), answer(status, body))).rejects.toThrow(message);
  });
});
