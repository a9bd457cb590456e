// Frames per second of the film frame renderer on a 1080 × 1920 device scene, each frame
// encoded as JPEG 0.92 as the export sends it, beside encoding the same canvas undrawn.
//   TALVOY_BENCH=1 npx vitest run --project bench
import { it } from "vitest";
import { startBrowser } from "./browser";

const session = startBrowser({ width: 400, height: 400 });
const FRAMES = 90;

it("film frames against bare JPEG encoding", async () => {
  const page = await session.newPage();
  await page.goto(`${session.address()}/tests/pages/creative.html`);
  await page.waitForFunction(() => window.creative !== undefined);
  const result = await page.evaluate(async (frames) => {
    const { FilmFrameRenderer, buildDesignScene, canvasJpeg, creativeVideoDocument } = window.creative;
    // A screenshot to put in the device: a 1290 × 2796 picture with some detail.
    const shot = Object.assign(document.createElement("canvas"), { width: 1290, height: 2796 });
    const s = shot.getContext("2d")!;
    for (let y = 0; y < 2796; y += 60) {
      s.fillStyle = `hsl(${(y / 2796) * 360}, 70%, 55%)`;
      s.fillRect(0, y, 1290, 60);
    }
    const urls = { shot: shot.toDataURL("image/png") };
    const layer = (id: string, extra: Record<string, unknown>) => ({ id, name: id, locked: false, hidden: false, ...extra });
    const artboard = {
      id: "a", name: "Bench", width: 1290, height: 2796, revision: 0,
      background: { kind: "linear-gradient", angle: 90, stops: [{ offset: 0, color: "#0f172a" }, { offset: 1, color: "#6366f1" }] },
      motion: { duration: 3 },
      elements: [
        layer("d", {
          type: "deviceFrame", frameAssetId: "builtin:iphone-frame", screenshotAssetId: "shot", screenMask: { x: 0, y: 0, width: 1, height: 1, radius: 0 },
          transform: { x: 195, y: 700, width: 900, height: 1840, rotation: 0, opacity: 1 }, animation: { enter: { preset: "rise", at: 0, duration: 0.8 } },
        }),
        layer("t", {
          type: "richText", align: "center", lineHeight: 1.1, letterSpacing: 0,
          runs: [{ text: "Plan your week\nin seconds", fill: { kind: "solid", color: "#ffffff" }, fontFamily: "Inter", fontSize: 120, fontWeight: 800, italic: false, underline: false }],
          transform: { x: 100, y: 200, width: 1090, height: 400, rotation: 0, opacity: 1 },
        }),
      ],
    };
    const video = creativeVideoDocument.parse({
      schemaVersion: 2, purpose: "preview", width: 1080, height: 1920, fps: 30, posterTime: 0,
      scenes: [{ id: "s", assetId: "", kind: "design", duration: 3, design: { target: "iphone-69-portrait", artboardId: "a" } }],
    });
    const loader = async () => ({ artboard: artboard as never, urls });
    const renderer = new FilmFrameRenderer(video, 1080, 1920, (scene) => buildDesignScene(scene, "en", loader, 1080, 1920));
    await canvasJpeg(await renderer.frame(0)); // builds the scene and warms up
    let started = performance.now();
    for (let n = 0; n < frames; n++) await canvasJpeg(await renderer.frame(n / 30));
    const drawn = (frames * 1000) / (performance.now() - started);
    renderer.dispose();
    const bare = Object.assign(document.createElement("canvas"), { width: 1080, height: 1920 });
    bare.getContext("2d")!.fillRect(0, 0, 1, 1);
    await canvasJpeg(bare);
    started = performance.now();
    for (let n = 0; n < frames; n++) await canvasJpeg(bare);
    const encoded = (frames * 1000) / (performance.now() - started);
    return { drawn, encoded };
  }, FRAMES);
  console.log(
    `film frames (draw + JPEG 0.92): ${result.drawn.toFixed(2)} frames/s; JPEG 0.92 of the undrawn canvas: ${result.encoded.toFixed(2)} frames/s; ratio ${(result.drawn / result.encoded).toFixed(2)}`,
  );
  await page.close();
});
