// The designer in Chromium beside a bare canvas page doing the same drawing: opening a design of
// five iPhone screens (template "light": gradient, glow, headline, a phone showing a screenshot)
// and exporting it as the store's files (JPEG 0.95), then the frame rate while the phone is
// dragged. The bare page draws the same layers of the same document with the canvas API alone,
// encodes the same files and redraws the same view on every pointer move. Rounds alternate;
// medians are reported.
//   TALVOY_BENCH=1 npx vitest run --project bench tests/designer.bench.browser.ts
// With TALVOY_BENCH_JSON=<file> the medians are also written there (tests/bench/run_all.py).
import { writeFileSync } from "node:fs";
import { expect, it } from "vitest";
import type { Page } from "playwright-core";
import { startBrowser } from "./browser";
import { frameOrFallback } from "../src/creative/frames";
import { JPEG_EXPORT_QUALITY } from "../src/creative/imageExport";
import { scaled } from "./timeScale";

const VIEWPORT = { width: 1400, height: 900 };
const session = startBrowser(VIEWPORT);
const ROUNDS = 3;
const SCREENS = 5;
const DRAG_MS = 2000;
const DESIGNER = "/tests/pages/designer.html?target=iphone-69-portrait&template=light&bench";
const BARE = "/tests/bare-canvas.html";

interface Timing {
  open: number;
  export: number;
  fps: number;
}

interface Layer {
  type: string;
  hidden?: boolean;
  transform: { x: number; y: number; width: number; height: number; rotation: number; opacity: number };
  [key: string]: unknown;
}
interface Board {
  width: number;
  height: number;
  background: { kind: string; color?: string; angle?: number; stops?: { offset: number; color: string }[] };
  elements: Layer[];
}
/** What the bare page is given: the document's screens, its pictures and where the designer showed them. */
interface BareInput {
  boards: Board[];
  pictures: Record<string, string>;
  font: string;
  quality: number;
  view: { x: number; y: number; width: number; height: number; scale: number; gap: number; top: number; left: number };
}

/** Moves the pressed pointer back and forth for DRAG_MS, a move every 8 ms, and answers the frame rate. */
async function dragFrames(page: Page, from: { x: number; y: number }): Promise<number> {
  await page.evaluate(() => {
    const frames: number[] = [];
    const w = window as unknown as { frames_: number[]; stopFrames: boolean };
    w.frames_ = frames;
    w.stopFrames = false;
    const tick = (t: number) => {
      frames.push(t);
      if (!w.stopFrames) requestAnimationFrame(tick);
    };
    requestAnimationFrame(tick);
  });
  await page.mouse.move(from.x, from.y);
  await page.mouse.down();
  const start = await page.evaluate(() => performance.now());
  const started = Date.now();
  for (let n = 0; Date.now() - started < DRAG_MS; n++) {
    await page.mouse.move(from.x + 120 * Math.sin(n / 12), from.y + 40 * Math.sin(n / 20));
    await new Promise((resolve) => setTimeout(resolve, 8));
  }
  await page.mouse.move(from.x + 60, from.y + 30);
  const end = await page.evaluate(() => performance.now());
  await page.mouse.up();
  const frames = await page.evaluate(() => {
    const w = window as unknown as { frames_: number[]; stopFrames: boolean };
    w.stopFrames = true;
    return w.frames_;
  });
  const inside = frames.filter((t) => t >= start && t <= end);
  return ((inside.length - 1) * 1000) / (inside.at(-1)! - inside[0]!);
}

/** Marks, from the page's first script on, when the design was fitted into view and when a menu item was clicked. */
const marks = () => {
  const mark = { veiled: false, opened: 0, clicked: 0 };
  (window as unknown as { benchMarks: typeof mark }).benchMarks = mark;
  new MutationObserver(() => {
    if (document.querySelector("[data-readiness-veil]")) mark.veiled = true;
    else if (mark.veiled && !mark.opened) mark.opened = performance.now();
  }).observe(document, { childList: true, subtree: true });
  document.addEventListener("click", (e) => {
    if ((e.target as Element).closest("[role=menuitem]")) mark.clicked = performance.now();
  }, true);
};

async function designerRound(page: Page): Promise<{ timing: Timing; input: BareInput }> {
  await page.addInitScript(marks);
  await page.goto(`${session.address()}${DESIGNER}`);
  await page.waitForFunction(() => (window as unknown as { benchMarks: { opened: number } }).benchMarks.opened > 0, undefined, { timeout: scaled(120_000) });
  await page.getByRole("button", { name: "Export" }).click();
  await page.getByRole("menuitem", { name: "Download files (JPG)" }).click();
  await page.waitForFunction((n) => window.designerTest.written.length === n, SCREENS, { timeout: scaled(120_000) });
  const { opened, clicked, written } = await page.evaluate(() => ({
    ...(window as unknown as { benchMarks: { opened: number; clicked: number } }).benchMarks,
    written: window.designerTest.written.map((f) => ({ at: f.at, size: f.size })),
  }));
  expect(written.every((f) => f.size > 0)).toBe(true);

  // The phone of the first screen, where the designer shows it now.
  const doc = (await page.evaluate(() => window.designerTest.document())) as { artboards: Board[] };
  const host = page.locator("[data-view]");
  const [vx, vy, zoom, s] = (await host.getAttribute("data-view"))!.split(",").map(Number) as [number, number, number, number];
  const area = (await host.boundingBox())!;
  const phone = doc.artboards[0]!.elements.find((e) => e.type === "deviceFrame")!;
  const k = s * zoom;
  const at = (x: number, y: number) => ({ x: area.x + vx + (56 / s + x) * k, y: area.y + vy + (92 / s + y) * k });
  const centre = at(phone.transform.x + phone.transform.width / 2, phone.transform.y + phone.transform.height / 2);
  const fps = await dragFrames(page, centre);
  const moved = (await page.evaluate(() => window.designerTest.document())) as { artboards: Board[] };
  expect(moved.artboards[0]!.elements.find((e) => e.type === "deviceFrame")!.transform.x).not.toBe(phone.transform.x);

  const pictures = await page.evaluate(() => Object.fromEntries([...window.designerTest.rows.assets.values()].map((a) => [String(a._id), String(a.url)])));
  for (const board of doc.artboards)
    for (const e of board.elements) if (e.type === "deviceFrame") pictures[String(e.frameAssetId)] = frameOrFallback(String(e.frameAssetId)).assetUrl;
  const font = await page.evaluate(() => performance.getEntriesByType("resource").map((e) => e.name).find((n) => /inter-latin-wght-normal.*\.woff2/.test(n)) ?? "");
  const input: BareInput = {
    boards: doc.artboards,
    pictures,
    font,
    quality: JPEG_EXPORT_QUALITY,
    view: { x: area.x, y: area.y, width: area.width, height: area.height, scale: k, gap: 28 / s, left: vx + (56 / s) * k, top: vy + (92 / s) * k },
  };
  return { timing: { open: opened, export: written.at(-1)!.at - clicked, fps }, input };
}

/**
 * The bare page's whole work, run as its only script: loads the font and the pictures, draws the
 * view the designer showed, then each screen at full size into a JPEG; afterwards it redraws the
 * view with the phone moved on every pointer move. Self-contained: it runs from its source text.
 */
function bare(input: BareInput) {
  const mark = { opened: 0, exported: 0, point: { x: 0, y: 0 } };
  (window as unknown as { benchMarks: typeof mark }).benchMarks = mark;
  const images = new Map<string, HTMLImageElement>();
  const fill = (ctx: CanvasRenderingContext2D, bg: Board["background"], w: number, h: number) => {
    if (bg.kind !== "linear-gradient" || !bg.stops) return bg.color ?? "#000";
    const a = (((bg.angle ?? 0) - 90) * Math.PI) / 180;
    const dx = (Math.cos(a) * w) / 2;
    const dy = (Math.sin(a) * h) / 2;
    const g = ctx.createLinearGradient(w / 2 - dx, h / 2 - dy, w / 2 + dx, h / 2 + dy);
    for (const stop of bg.stops) g.addColorStop(stop.offset, stop.color);
    return g;
  };
  const text = (ctx: CanvasRenderingContext2D, e: Layer) => {
    const run = (e.runs as { text: string; fontSize: number; fontWeight: number; fontFamily: string; fill: { color: string } }[])[0]!;
    ctx.font = `${run.fontWeight} ${run.fontSize}px ${run.fontFamily}`;
    ctx.fillStyle = run.fill.color;
    ctx.textAlign = e.align === "center" ? "center" : "left";
    ctx.textBaseline = "top";
    const lines: string[] = [];
    for (const word of run.text.split(/\s+/)) {
      const line = lines.length ? `${lines.at(-1)} ${word}` : word;
      if (lines.length && ctx.measureText(line).width <= e.transform.width) lines[lines.length - 1] = line;
      else lines.push(word);
    }
    const x = e.align === "center" ? e.transform.x + e.transform.width / 2 : e.transform.x;
    lines.forEach((line, i) => ctx.fillText(line, x, e.transform.y + i * run.fontSize * Number(e.lineHeight ?? 1)));
  };
  const layer = (ctx: CanvasRenderingContext2D, e: Layer, dx: number, dy: number) => {
    const { x, y, width, height, opacity } = e.transform;
    ctx.save();
    ctx.globalAlpha = opacity;
    ctx.translate(dx, dy);
    if (e.type === "shape") {
      ctx.fillStyle = (e.fill as { color: string }).color;
      ctx.beginPath();
      if (e.shape === "ellipse") ctx.ellipse(x + width / 2, y + height / 2, width / 2, height / 2, 0, 0, 2 * Math.PI);
      else ctx.roundRect(x, y, width, height, Number(e.cornerRadius ?? 0));
      ctx.fill();
    } else if (e.type === "richText") {
      text(ctx, e);
    } else if (e.type === "deviceFrame") {
      const screen = e.screenMask as { x: number; y: number; width: number; height: number; radius: number };
      const shot = images.get(String(e.screenshotAssetId));
      ctx.save();
      ctx.beginPath();
      ctx.roundRect(x + screen.x * width, y + screen.y * height, screen.width * width, screen.height * height, screen.radius * width);
      ctx.clip();
      if (shot) ctx.drawImage(shot, x + screen.x * width, y + screen.y * height, screen.width * width, screen.height * height);
      ctx.restore();
      ctx.drawImage(images.get(String(e.frameAssetId))!, x, y, width, height);
    }
    ctx.restore();
  };
  const board = (ctx: CanvasRenderingContext2D, b: Board, moved: Layer | null, dx: number, dy: number) => {
    ctx.fillStyle = fill(ctx, b.background, b.width, b.height);
    ctx.fillRect(0, 0, b.width, b.height);
    for (const e of b.elements) if (!e.hidden) layer(ctx, e, e === moved ? dx : 0, e === moved ? dy : 0);
  };

  const view = Object.assign(document.createElement("canvas"), { width: input.view.width, height: input.view.height });
  Object.assign(view.style, { position: "absolute", left: `${input.view.x}px`, top: `${input.view.y}px` });
  document.body.append(view);
  const ctx = view.getContext("2d")!;
  const phone = input.boards[0]!.elements.find((e) => e.type === "deviceFrame")!;
  const drawView = (dx: number, dy: number) => {
    ctx.fillStyle = "#eef0f5";
    ctx.fillRect(0, 0, view.width, view.height);
    let left = 0;
    for (const b of input.boards) {
      ctx.save();
      ctx.translate(input.view.left + left * input.view.scale, input.view.top);
      ctx.scale(input.view.scale, input.view.scale);
      ctx.beginPath();
      ctx.rect(0, 0, b.width, b.height);
      ctx.clip();
      board(ctx, b, phone, dx, dy);
      ctx.restore();
      left += b.width + input.view.gap;
    }
  };

  void (async () => {
    const font = new FontFace("Inter", `url(${input.font})`, { weight: "100 900" });
    document.fonts.add(font);
    await Promise.all([
      font.load(),
      ...Object.entries(input.pictures).map(async ([id, url]) => {
        const image = new Image();
        image.src = url;
        await image.decode();
        images.set(id, image);
      }),
    ]);
    drawView(0, 0);
    mark.opened = performance.now();
    for (const b of input.boards) {
      const full = Object.assign(document.createElement("canvas"), { width: b.width, height: b.height });
      board(full.getContext("2d")!, b, null, 0, 0);
      const file = await new Promise<Blob | null>((resolve) => full.toBlob(resolve, "image/jpeg", input.quality));
      await file!.arrayBuffer();
    }
    mark.exported = performance.now();

    const k = input.view.scale;
    mark.point = { x: input.view.x + input.view.left + (phone.transform.x + phone.transform.width / 2) * k, y: input.view.y + input.view.top + (phone.transform.y + phone.transform.height / 2) * k };
    let pressed: { x: number; y: number } | null = null;
    let pending = false;
    let offset = { x: 0, y: 0 };
    view.addEventListener("pointerdown", (e) => (pressed = { x: e.clientX, y: e.clientY }));
    view.addEventListener("pointerup", () => (pressed = null));
    view.addEventListener("pointermove", (e) => {
      if (!pressed) return;
      offset = { x: (e.clientX - pressed.x) / k, y: (e.clientY - pressed.y) / k };
      if (pending) return;
      pending = true;
      requestAnimationFrame(() => {
        pending = false;
        drawView(offset.x, offset.y);
      });
    });
  })();
}

async function bareRound(page: Page, input: BareInput): Promise<Timing> {
  const html = `<!doctype html><html><head><meta charset="utf-8"><link rel="icon" href="data:,"></head><body style="margin:0"><script>(${bare.toString()})(${JSON.stringify(input)})</script></body></html>`;
  await page.route(`${session.address()}${BARE}`, (route) => route.fulfill({ contentType: "text/html", body: html }));
  await page.goto(`${session.address()}${BARE}`);
  await page.waitForFunction(() => (window as unknown as { benchMarks?: { exported: number } }).benchMarks?.exported, undefined, { timeout: scaled(120_000) });
  const mark = await page.evaluate(() => (window as unknown as { benchMarks: { opened: number; exported: number; point: { x: number; y: number } } }).benchMarks);
  const fps = await dragFrames(page, mark.point);
  return { open: mark.opened, export: mark.exported - mark.opened, fps };
}

const median = (values: number[]) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)]!;

it("designer open, export and drag beside a bare canvas page", async () => {
  const designer: Timing[] = [];
  const anchor: Timing[] = [];
  let input: BareInput | null = null;
  for (let round = 0; round < ROUNDS; round++) {
    const page = await session.newPage();
    const measured = await designerRound(page);
    await page.close();
    designer.push(measured.timing);
    input ??= measured.input;
    const barePage = await session.newPage();
    anchor.push(await bareRound(barePage, input));
    await barePage.close();
  }
  const summary = (runs: Timing[]) => ({
    open_ms: median(runs.map((r) => r.open)),
    export_ms: median(runs.map((r) => r.export)),
    open_and_export_ms: median(runs.map((r) => r.open + r.export)),
    drag_fps: median(runs.map((r) => r.fps)),
  });
  const result = { screens: SCREENS, rounds: ROUNDS, designer: summary(designer), bare: summary(anchor), runs: { designer, bare: anchor } };
  console.log(
    `designer: open ${result.designer.open_ms.toFixed(0)} ms + export ${result.designer.export_ms.toFixed(0)} ms, drag ${result.designer.drag_fps.toFixed(1)} frames/s; ` +
      `bare canvas page: open ${result.bare.open_ms.toFixed(0)} ms + export ${result.bare.export_ms.toFixed(0)} ms, drag ${result.bare.drag_fps.toFixed(1)} frames/s`,
  );
  if (process.env.TALVOY_BENCH_JSON) writeFileSync(process.env.TALVOY_BENCH_JSON, JSON.stringify(result));
});
