import { describe, expect, it, vi } from "vitest";
import type { StoredObject } from "../../uploads/r2Uploads";
import { createMediaTools, decodeStandardBase64, type MediaDeps } from "./mediaTools";
import { failure, testExecutor } from "./testExecutor";
import type { Args } from "./tools";

const PNG = btoa(String.fromCharCode(0x89, 0x50, 0x4e, 0x47, 1, 2, 3, 4));
const ASSET_A = "k1aaaaaaaaaaaaaaaaaaaaaa";
const ASSET_B = "k1bbbbbbbbbbbbbbbbbbbbbb";

function mediaSetup(handlers: { queries?: Record<string, (a: Args) => unknown>; mutations?: Record<string, (a: Args) => unknown>; actions?: Record<string, (a: Args) => unknown> } = {}) {
  const tools = {};
  const setup = testExecutor(tools, handlers);
  const stored: StoredObject = { objectKey: "obj/1.webp", fileName: "shot.webp", mimeType: "image/webp", size: 5, checksum: "c".repeat(64) };
  const deps = {
    invoke: setup.invoke as never,
    inspectImage: vi.fn(async () => ({ width: 1290, height: 2796, mimeType: "image/png" })),
    upload: vi.fn(async (storage: Parameters<MediaDeps["upload"]>[0]) => {
      await storage.createUpload({ projectId: "p1", fileName: "shot.png", mimeType: "image/png", size: 8, checksum: "x" });
      return stored;
    }),
    saveToDownloads: vi.fn(async (_parts: string[], files: unknown[]) => ({ saved: files.length, folder: "/home/u/Downloads/Talvoy/Orbit/Media" })),
    fetch: vi.fn(async () => new Response("bytes")) as unknown as typeof fetch,
  };
  Object.assign(tools, createMediaTools({ ...deps, backend: setup.backend }).tools);
  return { ...setup, deps };
}

const upload = (extra: Args = {}) => ({ projectId: "p1", requestId: "req-img-1", fileName: "shot.png", mimeType: "image/png", dataBase64: PNG, ...extra });

describe("media tools", () => {
  it.each([
    ["data:image/png;base64," + PNG, null],
    ["iVBORw0KGgo", null],
    ["iVBO Rw==", null],
    ["iVBORx==", null],
    ["AAAA", 3],
  ])("reads standard base64 only: %s", (text, length) => {
    expect(decodeStandardBase64(text)?.length ?? null).toBe(length);
  });

  it("refuses a data URL and a type that the bytes do not have", async () => {
    const { run, deps } = mediaSetup();
    expect(await failure(run("upload_image", upload({ dataBase64: "data:image/png;base64," + PNG })))).toBe(
      "INVALID_IMAGE:Supply standard base64 without a data URL prefix",
    );
    expect(await failure(run("upload_image", upload({ requestId: "req-img-2", mimeType: "image/jpeg" })))).toBe(
      "INVALID_IMAGE:Declared MIME type does not match the image",
    );
    expect(deps.upload).not.toHaveBeenCalled();
  });

  it("uploads, registers and answers the stored file", async () => {
    const registered: Args[] = [];
    const { run, backend } = mediaSetup({
      actions: { "r2:createUpload": () => ({ objectKey: "obj/1.webp", headers: {} }) },
      mutations: { "assets:register": (a) => (registered.push(a), "asset123"), "assets:replaceFile": () => null },
    });
    expect(await run("upload_image", upload())).toEqual({ assetId: "asset123", fileName: "shot.webp", mimeType: "image/webp", size: 5, width: 1290, height: 2796 });
    expect(registered[0]).toMatchObject({ projectId: "p1", kind: "image", objectKey: "obj/1.webp", width: 1290, height: 2796 });
    expect(await run("upload_image", upload({ requestId: "req-img-3", replaceAssetId: "old-asset" }))).toMatchObject({ assetId: "old-asset" });
    const authorizedBeforeUpload = backend.calls.findIndex((c) => c.name === "r2:createUpload");
    expect(backend.calls[authorizedBeforeUpload - 1]!.name).toBe("mcp:authorize");
  });

  it("deletes what it can and reports the rest", async () => {
    const { run } = mediaSetup({
      mutations: {
        "assets:remove": ({ assetId }) => {
          if (assetId === ASSET_B) throw new Error("IN_USE:This file is used by a design");
          return null;
        },
      },
    });
    expect(await run("delete_media", { projectId: "p1", assetIds: ["../../etc", ASSET_A, ASSET_B] })).toEqual({
      deleted: [ASSET_A],
      failed: [
        { assetId: "../../etc", error: "NOT_FOUND:Asset not found in this project" },
        { assetId: ASSET_B, error: "IN_USE:This file is used by a design" },
      ],
    });
  });

  it("saves found files into the project's media folder and lists the missing", async () => {
    const { run, deps } = mediaSetup({
      queries: {
        "creatives:sources": () => [{ _id: ASSET_A, fileName: "intro:cut.mov", url: "https://r2/a" }, null],
        "mcp:getProject": () => ({ name: "Orbit" }),
      },
    });
    expect(await run("save_media", { projectId: "p1", assetIds: [ASSET_A, ASSET_B, ASSET_A] })).toEqual({
      saved: 1,
      folder: "/home/u/Downloads/Talvoy/Orbit/Media",
      files: ["intro-cut.mov"],
      failed: [{ assetId: ASSET_B, error: "Not found" }],
    });
    expect(deps.saveToDownloads.mock.calls[0]![0]).toEqual(["Orbit", "Media"]);
  });

  it("imports a recording in parts and always releases the file", async () => {
    const { run, commands } = mediaSetup({
      actions: {
        "r2:startMediaUpload": () => ({ id: "up1", partSize: 8 }),
        "r2:mediaUploadParts": () => [{ number: 1, url: "https://r2/p1" }, { number: 2 }],
        "r2:finishMediaUpload": () => ({ objectKey: "media/clip.mov", size: 16 }),
      },
      mutations: { "assets:register": () => ({ assetId: "clip1" }) },
    });
    const parts: Args[] = [];
    const released: Args[] = [];
    commands.approve_media_file = () => ({ fileName: "clip.mov", size: 16, mimeType: "video/quicktime", checksum: "s", handle: "h1", width: 1080, height: 1920, duration: 12.3456 });
    commands.upload_media_file_part = (a) => void parts.push(a);
    commands.release_media_file = (a) => void released.push(a);
    expect(await run("import_media", { projectId: "p1", path: "/home/u/clip.mov", requestId: "req-imp-1" })).toEqual({
      assetId: "clip1", kind: "video", name: "clip.mov", width: 1080, height: 1920, duration: 12.35,
    });
    expect(parts).toEqual([{ handle: "h1", number: 1, partSize: 8, url: "https://r2/p1" }]);
    commands.upload_media_file_part = () => {
      throw new Error("Upload failed");
    };
    expect(await failure(run("import_media", { projectId: "p1", path: "/home/u/clip.mov", requestId: "req-imp-2" }))).toBe("Upload failed");
    expect(released).toEqual([{ handle: "h1" }, { handle: "h1" }]);
  });
});
