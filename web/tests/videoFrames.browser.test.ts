import { describe, expect, it } from "vitest";
import { creativePages, redThenBlueClip } from "./creativePage";

const openPage = creativePages();

// Three scenes of 2 + 2 + 1 s, each drawn in one flat colour: red, green, blue.
const VIDEO = {
  schemaVersion: 2,
  purpose: "preview",
  width: 320,
  height: 640,
  fps: 30,
  posterTime: 0,
  scenes: [
    { id: "a", assetId: "m1", kind: "video", duration: 2, volume: 0.5 },
    { id: "b", assetId: "m2", kind: "video", duration: 2, volume: 0, transition: "fade" },
    { id: "c", assetId: "", kind: "card", duration: 1, transition: "slide" },
  ],
};

describe("video frames and the export driver in Chromium", () => {
  it("streams 150 frames between prepare, start and finish, with the job id on every frame", async () => {
    const page = await openPage();
    const result = await page.evaluate(async (raw) => {
      const calls: { command: string; payload: unknown; headers?: Record<string, string> }[] = [];
      window.__TALVOY_BRIDGE__ = {
        invoke: async (command, payload, headers) => {
          calls.push({ command, payload: payload instanceof ArrayBuffer ? payload.byteLength : payload, ...(headers ? { headers } : {}) });
          return command === "finish_creative_stream" ? { id: "job-1", size: 10, checksum: "c", mimeType: "video/mp4" } : null;
        },
        registerCallback: () => 1,
        unregisterCallback: () => undefined,
      };
      const colours = ["#ff0000", "#00ff00", "#0000ff"];
      const video = window.creative.creativeVideoDocument.parse(raw);
      const finished = await window.creative.exportVideo({
        jobId: "job-1",
        video,
        language: "en-US",
        urls: { m1: "https://media.example/one.mp4", m2: "https://media.example/two.mp4" },
        buildScene: async (_scene, index) => ({
          draw: (canvas) => {
            const ctx = canvas.getContext("2d")!;
            ctx.fillStyle = colours[index]!;
            ctx.fillRect(0, 0, canvas.width, canvas.height);
          },
          dispose: () => undefined,
        }),
        checkCancelled: () => undefined,
      });
      return { finished, calls };
    }, VIDEO);
    const names = result.calls.map((c) => c.command);
    expect(names[0]).toBe("prepare_creative_video");
    expect(names[1]).toBe("start_creative_stream");
    expect(names.filter((n) => n === "push_creative_frame")).toHaveLength(150);
    expect(names.at(-1)).toBe("finish_creative_stream");
    expect(result.calls.filter((c) => c.command === "push_creative_frame").every((c) => c.headers?.["x-video-id"] === "job-1")).toBe(true);
    expect(result.calls[1]!.payload).toEqual({
      id: "job-1",
      input: {
        width: 320,
        height: 640,
        fps: 30,
        store: "apple",
        scenes: [
          { kind: "video", url: "https://media.example/one.mp4", duration: 2, trimStart: 0, volume: 0.5, motion: "none", transition: "cut" },
          { kind: "card", url: null, duration: 2, trimStart: 0, volume: 0, motion: "none", transition: "cut" },
          { kind: "card", url: null, duration: 1, trimStart: 0, volume: 0, motion: "none", transition: "cut" },
        ],
        music: null,
      },
    });
    expect(result.finished).toEqual({ id: "job-1", size: 10, checksum: "c", mimeType: "video/mp4" });
    await page.close();
  });

  it("fades and slides scenes in over the previous one, and cancels once", async () => {
    const page = await openPage();
    const result = await page.evaluate(async (raw) => {
      const colours = ["#ff0000", "#00ff00", "#0000ff"];
      const video = window.creative.creativeVideoDocument.parse(raw);
      const build = async (_scene: unknown, index: number) => ({
        draw: (canvas: HTMLCanvasElement) => {
          const ctx = canvas.getContext("2d")!;
          ctx.fillStyle = colours[index]!;
          ctx.fillRect(0, 0, canvas.width, canvas.height);
        },
        dispose: () => undefined,
      });
      const renderer = new window.creative.FilmFrameRenderer(video, 320, 640, build);
      const pixel = async (t: number, x: number) => Array.from((await renderer.frame(t)).getContext("2d")!.getImageData(x, 10, 1, 1).data.slice(0, 3));
      const frames = {
        first: await pixel(0, 10),
        frame60: await pixel(60 / 30, 10),
        slideLeft: await pixel(4 + 0.175, 100),
        slideRight: await pixel(4 + 0.175, 220),
        beyond: await pixel(99, 10),
      };
      renderer.dispose();

      const calls: string[] = [];
      window.__TALVOY_BRIDGE__ = {
        invoke: async (command) => (calls.push(command), null),
        registerCallback: () => 1,
        unregisterCallback: () => undefined,
      };
      let frame = 0;
      const cancelled = await window.creative
        .exportVideo({
          jobId: "job-2",
          video,
          language: "en-US",
          urls: {},
          buildScene: build,
          checkCancelled: () => {
            if (frame++ === 10) throw new Error("Export cancelled");
          },
        })
        .catch((e: Error) => e.message);
      return { frames, calls, cancelled };
    }, VIDEO);
    expect(result.frames.first).toEqual([255, 0, 0]);
    expect(result.frames.frame60).toEqual([255, 0, 0]);
    expect(result.frames.slideLeft).toEqual([0, 255, 0]);
    expect(result.frames.slideRight).toEqual([0, 0, 255]);
    expect(result.frames.beyond).toEqual([0, 0, 255]);
    expect(result.cancelled).toBe("Export cancelled");
    expect(result.calls.filter((c) => c === "push_creative_frame")).toHaveLength(10);
    expect(result.calls.filter((c) => c === "cancel_creative_video")).toHaveLength(1);
    expect(result.calls.at(-1)).toBe("cancel_creative_video");
    await page.close();
  });

  it("raises styled text into place over 0.35 s and reports text that does not fit", async () => {
    const page = await openPage();
    const result = await page.evaluate(async () => {
      const { buildSceneLayers, composeScene, creativeVideoDocument } = window.creative;
      const video = creativeVideoDocument.parse({
        schemaVersion: 2,
        purpose: "preview",
        width: 400,
        height: 800,
        fps: 30,
        posterTime: 0,
        scenes: [
          {
            id: "s",
            assetId: "",
            kind: "card",
            duration: 2,
            text: { en: "Hi" },
            style: { layout: "card", background: "#000000", color: "#ffffff", fontSize: 10, textPosition: "top", textAnimation: "rise", fit: "contain", x: 0, y: 0, scale: 1, frame: "builtin:iphone-frame" },
          },
        ],
      });
      const scene = video.scenes[0]!;
      const layers = await buildSceneLayers({ video, scene, language: "en", primary: "en", urls: {}, width: 400, height: 800 });
      const canvas = Object.assign(document.createElement("canvas"), { width: 400, height: 800 });
      const topOfText = (t: number) => {
        composeScene(canvas, scene, layers, null, t);
        const data = canvas.getContext("2d")!.getImageData(0, 0, 400, 800).data;
        for (let y = 0; y < 800; y++) for (let x = 0; x < 400; x++) if (data[(y * 400 + x) * 4]! > 40) return y;
        return -1;
      };
      const long = { ...scene, text: { en: Array.from({ length: 40 }, () => "word").join(" ") } };
      const crowded = await buildSceneLayers({ video, scene: long, language: "en", primary: "en", urls: {}, width: 400, height: 800 });
      return { halfway: topOfText(0.175), settled: topOfText(0.35), later: topOfText(1), overflow: [layers.overflow, crowded.overflow] };
    });
    expect(result.settled).toBeGreaterThan(0);
    // Half-way through, the text is half of 2.5% of the height (10 px) lower.
    expect(result.halfway - result.settled).toBeGreaterThanOrEqual(9);
    expect(result.halfway - result.settled).toBeLessThanOrEqual(11);
    expect(result.later).toBe(result.settled);
    expect(result.overflow).toEqual([false, true]);
    await page.close();
  });

  it("seeks a recording exactly to each scene time", async () => {
    const clip = redThenBlueClip();
    const page = await openPage();
    const colours = await page.evaluate(async (b64) => {
      const url = URL.createObjectURL(new Blob([Uint8Array.from(atob(b64), (c) => c.charCodeAt(0))], { type: "video/webm" }));
      const { buildStandardScene, creativeVideoDocument } = window.creative;
      const video = creativeVideoDocument.parse({
        schemaVersion: 2, purpose: "preview", width: 320, height: 320, fps: 30, posterTime: 0,
        scenes: [{ id: "v", assetId: "clip", kind: "video", duration: 2 }],
      });
      const scene = await buildStandardScene({ video, scene: video.scenes[0]!, language: "en", primary: "en", urls: { clip: url }, width: 64, height: 64 });
      const canvas = Object.assign(document.createElement("canvas"), { width: 64, height: 64 });
      const at = async (t: number) => {
        await scene.draw(canvas, t);
        return Array.from(canvas.getContext("2d")!.getImageData(32, 32, 1, 1).data.slice(0, 3));
      };
      const result = [await at(0.5), await at(1.5), await at(0.2)];
      scene.dispose();
      return result;
    }, clip);
    const [early, late, back] = colours;
    expect([early![0], late![2], back![0]].map((v) => v! > 200), JSON.stringify(colours)).toEqual([true, true, true]);
    await page.close();
  });

  it("lets a recording play along in a playing preview and holds it at the exact frame when paused", async () => {
    const clip = redThenBlueClip();
    const page = await openPage();
    const result = await page.evaluate(async (b64) => {
      const url = URL.createObjectURL(new Blob([Uint8Array.from(atob(b64), (c) => c.charCodeAt(0))], { type: "video/webm" }));
      const { Recording, PREVIEW_FOLLOW, buildStandardScene, creativeVideoDocument } = window.creative;
      const recording = await Recording.load(url);
      const state = () => ({ time: Math.round(recording.video.currentTime * 100) / 100, paused: recording.video.paused });
      const steps = [];
      await recording.align(0.5, false, PREVIEW_FOLLOW);
      steps.push(state()); // exact, standing
      await recording.align(0.6, true, PREVIEW_FOLLOW);
      steps.push(state()); // close enough: plays on without a jump
      await recording.align(1.5, true, PREVIEW_FOLLOW);
      steps.push(state()); // far off: jumps
      await recording.align(0.3, false, PREVIEW_FOLLOW);
      steps.push(state()); // paused again: exact
      recording.release();

      const video = creativeVideoDocument.parse({
        schemaVersion: 2, purpose: "preview", width: 320, height: 320, fps: 30, posterTime: 0,
        scenes: [{ id: "v", assetId: "clip", kind: "video", duration: 2 }],
      });
      const scene = await buildStandardScene({ video, scene: video.scenes[0]!, language: "en", primary: "en", urls: { clip: url }, width: 64, height: 64 });
      const canvas = Object.assign(document.createElement("canvas"), { width: 64, height: 64 });
      await scene.draw(canvas, 1.5, true);
      await scene.draw(canvas, 0.2, false);
      const paused = Array.from(canvas.getContext("2d")!.getImageData(32, 32, 1, 1).data.slice(0, 3));
      scene.dispose();
      return { steps, paused };
    }, clip);
    const [exact, along, jumped, held] = result.steps;
    expect(exact).toEqual({ time: 0.5, paused: true });
    expect(along!.paused).toBe(false);
    expect(along!.time).toBeLessThan(0.58);
    expect(jumped!.time).toBeGreaterThanOrEqual(1.5);
    expect(held).toEqual({ time: 0.3, paused: true });
    expect(result.paused[0], JSON.stringify(result.paused)).toBeGreaterThan(200);
    await page.close();
  });
});
