import { execFileSync } from "node:child_process";
import { mkdtempSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { afterAll, describe, expect, it } from "vitest";
import { ICON_FORMATS, fileStem, iconExportFiles, offeredFormats, writeIcns, writeIco, type SizedPng } from "./iconFiles";
import { solidPng } from "./testPng";

const ICO_SIZES = ICON_FORMATS.find((f) => f.id === "ico")!.sizes;
const ICNS_SIZES = ICON_FORMATS.find((f) => f.id === "icns")!.sizes;
const pngs = (sizes: readonly number[]): SizedPng[] => sizes.map((size) => ({ size, png: solidPng(size, size) }));
const folder = mkdtempSync(join(tmpdir(), "talvoy-icons-"));
afterAll(() => rmSync(folder, { recursive: true, force: true }));

const PYTHON = "/usr/bin/python3";
const pillowSizes = (path: string, format: "ico" | "icns"): number[][] => {
  const script =
    format === "ico"
      ? "import sys,json;from PIL import Image;im=Image.open(sys.argv[1]);print(json.dumps(sorted(list(s) for s in im.info['sizes'])))"
      : "import sys,json;from PIL import Image;im=Image.open(sys.argv[1]);print(json.dumps(sorted([[s[0]*s[2], s[1]*s[2]] for s in im.info['sizes']])))";
  return JSON.parse(execFileSync(PYTHON, ["-c", script, path], { encoding: "utf8" })) as number[][];
};

describe("Windows icon", () => {
  const ico = writeIco(pngs(ICO_SIZES));
  const view = new DataView(ico.buffer);

  it("writes the header and one entry per size, 256 as 0, the first picture at 102", () => {
    expect([view.getUint16(0, true), view.getUint16(2, true), view.getUint16(4, true)]).toEqual([0, 1, 6]);
    const entries = ICO_SIZES.map((_, i) => 6 + 16 * i);
    expect(entries.map((e) => [ico[e], ico[e + 1]])).toEqual([
      [16, 16],
      [24, 24],
      [32, 32],
      [48, 48],
      [64, 64],
      [0, 0],
    ]);
    expect(entries.map((e) => view.getUint16(e + 6, true))).toEqual(Array(6).fill(32));
    expect(view.getUint32(entries[0]! + 12, true)).toBe(102);
    // Each offset follows the previous picture, and the file ends with the last one.
    const last = entries[5]!;
    expect(view.getUint32(last + 12, true) + view.getUint32(last + 8, true)).toBe(ico.length);
  });

  it("is read by icotool and Pillow with the six sizes", () => {
    const path = join(folder, "app.ico");
    writeFileSync(path, ico);
    const listing = execFileSync("icotool", ["-l", path], { encoding: "utf8" });
    const widths = [...listing.matchAll(/--width=(\d+)/g)].map((m) => Number(m[1]));
    expect(widths).toEqual([...ICO_SIZES]);
    expect(pillowSizes(path, "ico")).toEqual(ICO_SIZES.map((s) => [s, s]));
  });
});

describe("Mac icon", () => {
  const icns = writeIcns(pngs(ICNS_SIZES));
  const view = new DataView(icns.buffer);
  const types = () => {
    const out: string[] = [];
    for (let at = 8; at < icns.length; at += view.getUint32(at + 4)) out.push(String.fromCharCode(...icns.subarray(at, at + 4)));
    return out;
  };

  it("holds ten elements, sizes 32, 256 and 512 twice, and states the file length", () => {
    expect(String.fromCharCode(...icns.subarray(0, 4))).toBe("icns");
    expect(view.getUint32(4)).toBe(icns.length);
    expect(types()).toEqual(["icp4", "icp5", "ic11", "ic12", "ic07", "ic08", "ic13", "ic09", "ic14", "ic10"]);
  });

  it("leaves out types whose size was not rendered", () => {
    const small = writeIcns(pngs([16, 64]));
    expect(String.fromCharCode(...small.subarray(8, 12))).toBe("icp4");
    expect(new DataView(small.buffer).getUint32(4)).toBe(small.length);
  });

  it("is read by Pillow with the rendered pixel sizes", () => {
    const path = join(folder, "app.icns");
    writeFileSync(path, icns);
    const sizes = pillowSizes(path, "icns").map((s) => s[0]);
    expect(new Set(sizes)).toEqual(new Set([...ICNS_SIZES]));
  });
});

describe("export files", () => {
  it.each([
    ["Habit Garden", "Habit-Garden"],
    ["  ✨✨ ", "app"],
    ["--Trail/Notes v2--", "Trail-Notes-v2"],
    ["under_score-ok", "under_score-ok"],
  ])("stem of %j is %j", (name, stem) => expect(fileStem(name)).toBe(stem));

  it("names the PNG set after the stem and builds the containers from the rendered sizes", async () => {
    const rendered: [number, string][] = [];
    const render = async (_url: string, size: number, style: string) => {
      rendered.push([size, style]);
      return new Blob([solidPng(size, size) as BlobPart], { type: "image/png" });
    };
    const png = await iconExportFiles(ICON_FORMATS[0]!, "u", "!!!", render);
    expect(png[0]!.name).toBe("app-app-icon-1024.png");
    expect(png.map((f) => f.name)).toHaveLength(8);
    const [ico] = await iconExportFiles(ICON_FORMATS[2]!, "u", "Pocket Ledger", render);
    expect(ico!.name).toBe("Pocket-Ledger.ico");
    expect(ico!.blob.type).toBe("image/x-icon");
    expect(rendered.slice(8).every(([, style]) => style === "square")).toBe(true);
  });

  it("offers formats by device mix", () => {
    expect(offeredFormats("mobile").map((f) => f.id)).toEqual(["png"]);
    expect(offeredFormats("desktop").map((f) => f.id)).toEqual(["icns", "ico"]);
    expect(offeredFormats("both").map((f) => f.id)).toEqual(["png", "icns", "ico"]);
  });
});
