import { describe, expect, it } from "vitest";
import { creativePages } from "./creativePage";

const openPage = creativePages();

const board = (id: string, width: number, height: number, color: string) => ({
  id, name: id, width, height, revision: 0, background: { kind: "solid", color }, elements: [],
});

/** The chunks of a PNG file: type, data. */
function chunks(png: Buffer): { type: string; data: Buffer }[] {
  const out: { type: string; data: Buffer }[] = [];
  for (let at = 8; at + 8 <= png.length; ) {
    const length = png.readUInt32BE(at);
    out.push({ type: png.toString("latin1", at + 4, at + 8), data: png.subarray(at + 8, at + 8 + length) });
    at += 12 + length;
  }
  return out;
}

describe("installer background files", () => {
  it("renders the window-size picture and the 144 DPI full-size one into the project's electron-builder resources", async () => {
    const page = await openPage();
    const files = await page.evaluate(async (artboard) => {
      const commands = { readInstallerConfigs: async () => [{ path: "package.json", content: JSON.stringify({ build: {}, dependencies: { "electron-builder": "1" } }) }] };
      return window.creative.planInstallerInstall(commands as never, "/home/me/app", artboard as never, {});
    }, board("installer", 1320, 800, "#336699"));
    expect(files.map((f) => f.path)).toEqual(["build/background.png", "build/background@2x.png", "package.json"]);
    const [standard, retina] = files.slice(0, 2).map((f) => chunks(Buffer.from(f.base64 as string, "base64")));
    const size = (c: { data: Buffer }[]) => [c[0]!.data.readUInt32BE(0), c[0]!.data.readUInt32BE(4)];
    expect(size(standard!)).toEqual([660, 400]);
    expect(size(retina!)).toEqual([1320, 800]);
    expect(retina!.map((c) => c.type).filter((t) => t === "pHYs")).toHaveLength(1);
    expect(retina![1]!.type).toBe("pHYs");
    expect([retina![1]!.data.readUInt32BE(0), retina![1]!.data.readUInt32BE(4), retina![1]!.data[8]]).toEqual([5669, 5669, 1]);
    await page.close();
  });
});

describe("store preview shots", () => {
  it("renders the first eight artboards in the language at 416 pixels high", async () => {
    const page = await openPage();
    const sizes = await page.evaluate(async (boards) => {
      const shots = await window.creative.renderPreviewShots(boards as never, "de-DE", "en-US", {});
      return Promise.all(shots.map(async (blob) => {
        const b = await createImageBitmap(blob);
        return [b.width, b.height];
      }));
    }, Array.from({ length: 9 }, (_, i) => board(`s${i}`, 1290, 2796, "#ffffff")));
    expect(sizes).toEqual(Array.from({ length: 8 }, () => [192, 416]));
    await page.close();
  });
});
