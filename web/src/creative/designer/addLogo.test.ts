import { describe, expect, it } from "vitest";
import type { Artboard, Element } from "../../shared/design/schema";
import { ICON_UNREADABLE, logoAsset, placeLogo } from "./addLogo";

const name = { id: "name", name: "Name", type: "richText", locked: false, hidden: false, runs: [{ text: "Habits" }], align: "left", lineHeight: 1.1, letterSpacing: 0, transform: { x: 10, y: 10, width: 300, height: 83, rotation: 0, opacity: 1 } } as unknown as Element;
const board = (elements: Element[], width = 1024, height = 500): Artboard => ({ id: "b", name: "Feature graphic", width, height, background: { kind: "solid", color: "#fff" }, elements, revision: 0 }) as unknown as Artboard;
let n = 0;
const ids = () => `id${++n}`;

describe("placing the logo", () => {
  it("centres a large logo above the name and moves the name under it", () => {
    const { artboard, logoId, select } = placeLogo(board([name]), "feature-graphic", "logo1", ids);
    const logo = artboard.elements.find((e) => e.id === logoId)!;
    // (500 − 184 − (36 + 83)) / 2 = 98.5
    expect(logo).toMatchObject({ name: "Logo", assetId: "logo1", cornerRadius: 40, transform: { x: 420, y: 99, width: 184, height: 184 } });
    expect(artboard.elements[0]).toMatchObject({ align: "center", transform: { x: 72, y: 99 + 184 + 36, width: 880, height: 83 } });
    expect(select).toBe(true);
    expect(artboard.revision).toBe(1);
  });

  it.each([
    ["a header without text", "header", board([], 1920, 1080), { x: 868, y: 448, width: 184 }, true],
    ["an installer background", "installer", board([name], 660, 400), { x: 286, y: 44, width: 88 }, false],
  ] as const)("places it on %s", (_, variant, artboard, at, select) => {
    const placed = placeLogo(artboard, variant, "logo1", ids);
    expect(placed.artboard.elements.at(-1)!.transform).toMatchObject(at);
    expect(placed.select).toBe(select);
    if (variant === "installer") expect(placed.artboard.elements[0]).toBe(name);
  });
});

describe("the logo asset", () => {
  const never = () => Promise.reject(new Error("not stored"));
  it("prefers the logo, then an earlier app icon, and otherwise stores the project icon", async () => {
    const assets = [
      { assetId: "icon", kind: "image" as const, fileName: "App icon.png" },
      { assetId: "logo", kind: "image" as const, logo: true },
    ];
    expect(await logoAsset(assets, "https://x/icon.png", never)).toBe("logo");
    expect(await logoAsset(assets.slice(0, 1), "https://x/icon.png", never)).toBe("icon");
    const icon = new Blob(["png"]);
    expect(await logoAsset([], "https://x/icon.png", async (blob) => (blob === icon ? "stored" : "wrong"), async () => icon)).toBe("stored");
  });

  it("fails plainly when the icon is missing or unreadable", async () => {
    await expect(logoAsset([], undefined, never)).rejects.toThrow(ICON_UNREADABLE);
    await expect(logoAsset([], "https://x/icon.png", never, () => Promise.reject(new Error("offline")))).rejects.toThrow(ICON_UNREADABLE);
  });
});
