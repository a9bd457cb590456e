import { describe, expect, it } from "vitest";
import type { Page } from "playwright-core";
import { creativePages } from "./creativePage";

const openPage = creativePages();

const run = (text: string, extra: Record<string, unknown> = {}) => ({
  text, fill: { kind: "solid", color: "#000000" }, fontFamily: "Inter", fontSize: 40, fontWeight: 700, italic: false, underline: false, ...extra,
});
const textLayer = (runs: unknown[], box: { x: number; y: number; width: number; height: number }, extra: Record<string, unknown> = {}) => ({
  id: "t", name: "Text", type: "richText", runs, align: "left", lineHeight: 1.2, letterSpacing: 0,
  transform: { ...box, rotation: 0, opacity: 1 }, locked: false, hidden: false, ...extra,
});

/** Draws a 300 × 200 white artboard at time t (a still when t is null); answers its RGBA pixels. */
async function draw(page: Page, layer: unknown, t: number | null): Promise<number[]> {
  return page.evaluate(
    async ({ layer, t }) => {
      const artboard = { id: "a", name: "A", width: 300, height: 200, revision: 0, background: { kind: "solid", color: "#ffffff" }, elements: [layer], ...(t === null ? {} : { motion: { duration: 4 } }) };
      const ctx = Object.assign(document.createElement("canvas"), { width: 300, height: 200 }).getContext("2d")!;
      if (t === null) {
        ctx.drawImage(await createImageBitmap(await window.creative.renderStill(artboard as never, {})), 0, 0);
      } else {
        const renderer = await window.creative.ArtboardFrameRenderer.create(artboard as never, {}, { width: 300, height: 200 });
        ctx.drawImage(renderer.render(t, window.creative.layerPlacement), 0, 0);
        renderer.dispose();
      }
      return Array.from(ctx.getImageData(0, 0, 300, 200).data);
    },
    { layer, t },
  );
}

const px = (data: number[], x: number, y: number) => data.slice((y * 300 + x) * 4, (y * 300 + x) * 4 + 4);
const inked = (p: number[]) => p[0]! + p[1]! + p[2]! < 600;

/** Leftmost and rightmost inked pixels between two rows. */
function ends(data: number[], y0: number, y1: number): { left: number[]; right: number[]; x0: number; x1: number } {
  let x0 = 300;
  let x1 = -1;
  let left: number[] = [];
  let right: number[] = [];
  for (let y = y0; y < y1; y++) {
    for (let x = 0; x < 300; x++) {
      const p = px(data, x, y);
      if (!inked(p)) continue;
      if (x < x0) [x0, left] = [x, p];
      if (x > x1) [x1, right] = [x, p];
    }
  }
  return { left, right, x0, x1 };
}

describe("text drawing", () => {
  it("gives a gradient run the whole gradient on each wrapped line", async () => {
    const page = await openPage();
    const fill = { kind: "linear-gradient", angle: 0, stops: [{ offset: 0, color: "#ff0000" }, { offset: 1, color: "#0000ff" }] };
    // Two equal words that wrap onto two lines of a 180-pixel box.
    const data = await draw(page, textLayer([run("MMM MMM", { fill })], { x: 10, y: 10, width: 180, height: 120 }), null);
    for (const [y0, y1] of [[10, 58], [58, 106]] as const) {
      const { left, right, x0, x1 } = ends(data, y0, y1);
      expect(x1 - x0).toBeGreaterThan(60);
      expect(left[0]).toBeGreaterThan(left[2]! + 100); // red at the start of each line
      expect(right[2]).toBeGreaterThan(right[0]! + 100); // blue at its end
    }
  });

  it("draws a highlight per line as a rounded box a little wider than the characters", async () => {
    const page = await openPage();
    const data = await draw(page, textLayer([run("MM", { backgroundColor: "#00ff00" })], { x: 40, y: 40, width: 200, height: 60 }), null);
    // The line is 40 × 1.13 high: 4.5 pixels of highlight left of the text box, rounded corners.
    expect(px(data, 37, 60)).toEqual([0, 255, 0, 255]);
    expect(px(data, 33, 60)).toEqual([255, 255, 255, 255]);
    expect(px(data, 36, 41)).toEqual([255, 255, 255, 255]);
  });

  it("draws a run's shadow under each character", async () => {
    const page = await openPage();
    const shadow = { color: "#0000ff", blur: 0, offsetX: 0, offsetY: 30 };
    const data = await draw(page, textLayer([run("MM", { shadow })], { x: 10, y: 10, width: 200, height: 60 }), null);
    const below = ends(data, 60, 110);
    expect(below.left[2]).toBeGreaterThan(200);
    expect(below.left[0]).toBeLessThan(50);
    const hidden = await draw(page, textLayer([run("MM", { shadow: { ...shadow, hidden: true } })], { x: 10, y: 10, width: 200, height: 60 }), null);
    expect(ends(hidden, 60, 110).x1).toBe(-1);
  });

  it("moves each character by its unit's pose and skips the invisible ones", async () => {
    const page = await openPage();
    const layer = (text: Record<string, unknown>) =>
      textLayer([run("MM MM")], { x: 10, y: 10, width: 280, height: 60 }, { animation: { text: { by: "char", stagger: 1, ...text } } });
    // Every unit 0.4 of the height lower: nothing left where the text stands, all of it 80 pixels down.
    const moved = await draw(page, layer({ keyframes: [{ t: 0, dx: 0, dy: 0.4 }] }), 0);
    expect(ends(moved, 0, 60).x1).toBe(-1);
    expect(ends(moved, 90, 140).x1).toBeGreaterThan(100);
    // Fading in one unit per second: at t = 1.5 only the first two characters show.
    const still = await draw(page, layer({}), 0);
    const fading = await draw(page, layer({ keyframes: [{ t: 0, opacity: 0 }, { t: 0.5, opacity: 1 }] }), 1.5);
    const whole = ends(still, 0, 80);
    const part = ends(fading, 0, 80);
    expect(part.x0).toBe(whole.x0);
    expect(part.x1).toBeLessThan(whole.x1 - 40);
    expect(part.x1).toBeGreaterThan(whole.x0 + 40);
  });
});
