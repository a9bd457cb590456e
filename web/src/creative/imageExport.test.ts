// @vitest-environment node
import { execFileSync } from "node:child_process";
import { mkdtempSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { deflateSync } from "node:zlib";
import { describe, expect, it } from "vitest";
import {
  bytesToBase64,
  crc32,
  downscaleSteps,
  saveStoreGraphic,
  setPngResolution,
  shrunkSize,
  type StoreGraphicClient,
} from "./imageExport";
import { artboard } from "../shared/design/testFixtures";

function chunk(type: string, data: Uint8Array): Uint8Array {
  const out = new Uint8Array(12 + data.length);
  const view = new DataView(out.buffer);
  view.setUint32(0, data.length);
  out.set(new TextEncoder().encode(type), 4);
  out.set(data, 8);
  view.setUint32(8 + data.length, crc32(out.subarray(4, 8 + data.length)));
  return out;
}

const concat = (parts: Uint8Array[]) => {
  const out = new Uint8Array(parts.reduce((n, p) => n + p.length, 0));
  parts.reduce((at, p) => (out.set(p, at), at + p.length), 0);
  return out;
};

const SIGNATURE = new Uint8Array([137, 80, 78, 71, 13, 10, 26, 10]);
// A 2 × 1 palette picture: header, palette, an old 72 DPI tag, pixels, end.
const IHDR = chunk("IHDR", new Uint8Array([0, 0, 0, 2, 0, 0, 0, 1, 8, 3, 0, 0, 0]));
const oldPhys = (() => {
  const data = new Uint8Array(9);
  new DataView(data.buffer).setUint32(0, 2835);
  new DataView(data.buffer).setUint32(4, 2835);
  data[8] = 1;
  return chunk("pHYs", data);
})();
const paletted = concat([
  SIGNATURE,
  IHDR,
  chunk("PLTE", new Uint8Array([255, 0, 0, 0, 0, 255])),
  oldPhys,
  chunk("IDAT", new Uint8Array(deflateSync(Buffer.from([0, 0, 1])))),
  chunk("IEND", new Uint8Array()),
]);

function chunkTypes(png: Uint8Array): string[] {
  const types: string[] = [];
  const view = new DataView(png.buffer, png.byteOffset);
  for (let at = 8; at + 8 <= png.length; at += 12 + view.getUint32(at)) {
    types.push(String.fromCharCode(...png.subarray(at + 4, at + 8)));
  }
  return types;
}

describe("PNG resolution tag", () => {
  it("leaves exactly one tag right after the header, which pngcheck accepts", () => {
    const tagged = setPngResolution(paletted, 144);
    expect(chunkTypes(tagged)).toEqual(["IHDR", "pHYs", "PLTE", "IDAT", "IEND"]);
    const folder = mkdtempSync(join(tmpdir(), "talvoy-png-"));
    try {
      const file = join(folder, "tagged.png");
      writeFileSync(file, tagged);
      const report = execFileSync("pngcheck", ["-v", file], { encoding: "utf8" });
      expect(report).toContain("5669x5669 pixels/meter");
      expect(report).toMatch(/No errors detected/);
      expect(report.match(/chunk pHYs/g)).toHaveLength(1);
    } finally {
      rmSync(folder, { recursive: true, force: true });
    }
  });

  it("appends the tag after the header when nothing follows it", () => {
    const tagged = setPngResolution(concat([SIGNATURE, IHDR]), 144);
    expect(chunkTypes(tagged)).toEqual(["IHDR", "pHYs"]);
    expect(tagged.length).toBe(8 + IHDR.length + 21);
  });

  it("computes the standard CRC-32", () => {
    expect(crc32(new TextEncoder().encode("123456789"))).toBe(0xcbf43926);
  });
});

describe("resizing and encoding", () => {
  it("halves 5000 × 1000 once before drawing 2000 × 400; 1000 × 500 is only re-encoded", () => {
    const size = shrunkSize(5000, 1000, 2000);
    expect(downscaleSteps(5000, 1000, size.width, size.height)).toEqual([
      { width: 2500, height: 500 },
      { width: 2000, height: 400 },
    ]);
    expect(shrunkSize(1000, 500, 2000).scale).toBe(1);
    expect(shrunkSize(3, 10000, 2)).toEqual({ width: 1, height: 2, scale: 0.0002 });
  });

  it("encodes large byte arrays to base64 in blocks", () => {
    const bytes = new Uint8Array(70_000).map((_, i) => i % 251);
    expect(bytesToBase64(bytes)).toBe(Buffer.from(bytes).toString("base64"));
  });
});

describe("store graphics", () => {
  function fakeClient() {
    const log: { name: string; args: Record<string, unknown> }[] = [];
    const client: StoreGraphicClient = {
      createUpload: async (args) => (log.push({ name: "r2:createUpload", args }), { objectKey: "key-1", uploadUrl: "https://storage.example/put", headers: { contentType: "image/png", cacheControl: "no-cache" } }),
      completeUpload: async (args) => log.push({ name: "r2:completeUpload", args }),
      register: async (args) => (log.push({ name: "assets:register", args }), "asset-1"),
    };
    return { client, log };
  }
  const fetchOk = (async () => new Response(null, { status: 200 })) as typeof fetch;
  const png = async () => new Blob([new Uint8Array([1, 2, 3])], { type: "image/png" });

  it.each([
    ["play-feature-graphic", "feature-graphic-de-DE.png", "PLAY_FEATURE_GRAPHIC"],
    ["apple-header", "apple-header-de-DE.png", "PRODUCT_PAGE_HEADER_ASSET"],
  ])("saves %s as %s with display type %s", async (target, fileName, displayType) => {
    const { client, log } = fakeClient();
    const result = await saveStoreGraphic(client, { projectId: "p1", target, locale: "de-DE", artboard: artboard("a") }, png, { fetch: fetchOk, native: false });
    expect(result).toMatchObject({ assetId: "asset-1", fileName });
    const registered = log.find((c) => c.name === "assets:register")!.args;
    expect(registered).toMatchObject({ displayType, kind: "image", locale: "de-DE", width: 1290, height: 2796, mimeType: "image/png", size: 3 });
    expect(log.map((c) => c.name)).toEqual(["r2:createUpload", "r2:completeUpload", "assets:register"]);
  });
});
