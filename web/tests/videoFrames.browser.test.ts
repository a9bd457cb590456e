import { describe, expect, it } from "vitest";
import type { Page } from "playwright-core";
import { startBrowser } from "./browser";

const session = startBrowser({ width: 400, height: 400 });

async function openPage(): Promise<Page> {
  const page = await session.newPage();
  await page.goto(`${session.address()}/tests/pages/creative.html`);
  await page.waitForFunction(() => window.creative !== undefined);
  return page;
}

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
});
