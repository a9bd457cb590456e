import { beforeAll, describe, expect, it } from "vitest";
import type { Page } from "playwright-core";
import { creativePages, redThenBlueClip } from "./creativePage";

const openPage = creativePages();

/** A 2-second recording: one second red, then one second blue. */
let clip = "";
beforeAll(() => {
  clip = redThenBlueClip();
});

const box = { x: 0, y: 0, width: 100, height: 100, rotation: 0, opacity: 1 };
const common = { name: "L", transform: box, locked: false, hidden: false };

/** Renders a 100 × 100 black artboard with one layer; answers the colour at (50, 50) at each time (null: a still). */
async function centreColours(page: Page, layer: Record<string, unknown>, times: (number | null)[], pictures: Record<string, string> = {}): Promise<(number[] | string)[]> {
  return page.evaluate(
    async ({ layer, times, clip, pictures }) => {
      const urls: Record<string, string> = { ...pictures };
      if (clip) urls.clip = URL.createObjectURL(new Blob([Uint8Array.from(atob(clip), (c) => c.charCodeAt(0))], { type: "video/webm" }));
      for (const [id, colour] of Object.entries(pictures)) {
        const c = Object.assign(document.createElement("canvas"), { width: 100, height: 50 });
        const ctx = c.getContext("2d")!;
        ctx.fillStyle = colour;
        ctx.fillRect(0, 0, 100, 50);
        urls[id] = c.toDataURL();
      }
      const artboard = { id: "a", name: "Board", width: 100, height: 100, revision: 0, background: { kind: "solid", color: "#000000" }, elements: [layer], motion: { duration: 4 } };
      const read = (source: CanvasImageSource) => {
        const ctx = Object.assign(document.createElement("canvas"), { width: 100, height: 100 }).getContext("2d")!;
        ctx.drawImage(source, 0, 0);
        return Array.from(ctx.getImageData(50, 50, 1, 1).data.slice(0, 3));
      };
      const out: (number[] | string)[] = [];
      for (const t of times) {
        try {
          if (t === null) out.push(read(await createImageBitmap(await window.creative.renderStill(artboard as never, urls))));
          else {
            const renderer = await window.creative.ArtboardFrameRenderer.create(artboard as never, urls, { width: 100, height: 100 });
            out.push(read(await renderer.renderExactly(t, window.creative.layerPlacement)));
            renderer.dispose();
          }
        } catch (error) {
          out.push((error as Error).message);
        }
      }
      return out;
    },
    { layer, times, clip: layer.assetId === "clip" ? clip : "", pictures },
  );
}

const isRed = (c: number[] | string) => Array.isArray(c) && c[0]! > 200 && c[2]! < 60;
const isBlue = (c: number[] | string) => Array.isArray(c) && c[2]! > 200 && c[0]! < 60;

describe("video layers", () => {
  const video = { ...common, id: "v", type: "video", assetId: "clip", fit: "cover", cornerRadius: 0 };

  it("shows the recording at each frame's time, exactly, looping or holding its end", async () => {
    const page = await openPage();
    const [early, late, held] = await centreColours(page, video, [0.5, 1.5, 3]);
    expect([isRed(early!), isBlue(late!), isBlue(held!)], JSON.stringify([early, late, held])).toEqual([true, true, true]);
    const [looped] = await centreColours(page, { ...video, loop: true }, [2.5]);
    expect(isRed(looped!)).toBe(true);
    const [trimmedStill, trimmedEarly] = await centreColours(page, { ...video, trimStart: 1 }, [null, 0]);
    expect([isBlue(trimmedStill!), isBlue(trimmedEarly!)]).toEqual([true, true]);
    await page.close();
  });

  it("fails an export whose recording is missing", async () => {
    const page = await openPage();
    const [still] = await centreColours(page, { ...video, assetId: "gone" }, [null]);
    expect(still).toBe('An image on "Board" is missing. Replace it in Assets.');
    await page.close();
  });
});

describe("3D layers", () => {
  const scene = {
    schemaVersion: 1, modelPresetId: "iphone-default",
    model: { position: [0, 0, 0], rotation: [0, 0, 0], scale: 1 },
    camera: { position: [0, 0, 5], target: [0, 0, 0], fov: 40 },
    lights: [], environment: "studio", background: { transparent: true, color: "#ffffff" },
    effects: { bloom: 0, depthOfField: 0, shadows: false },
  };
  const layer = { ...common, id: "s", type: "scene3d", scene, renderRevision: 0 };

  it("fits its render inside the box, centred, or shows the placeholder", async () => {
    const page = await openPage();
    const [centre] = await centreColours(page, { ...layer, renderAssetId: "render" }, [null], { render: "#00ff00" });
    expect(centre).toEqual([0, 255, 0]);
    const [placeholder] = await centreColours(page, layer, [null]);
    expect(placeholder).not.toEqual([0, 0, 0]);
    await page.close();
  });
});

describe("shader textures", () => {
  it("gives a shader its texture pictures as iChannel0", async () => {
    const page = await openPage();
    const code = "void mainImage(out vec4 fragColor, in vec2 fragCoord) { fragColor = texture2D(iChannel0, fragCoord / iResolution.xy); }";
    const layer = { ...common, id: "h", type: "shader", code, textures: ["tex"] };
    const [textured] = await centreColours(page, layer, [null], { tex: "#00ff00" });
    expect(textured).toEqual([0, 255, 0]);
    await page.close();
  });
});
