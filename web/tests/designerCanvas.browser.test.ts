// Editing elements on the designer's canvas: adding, moving, rotating, copying to the neighbour
// artboard, the context menu, drawing within the artboard, shapes and the layers panel, styled
// words, panning, cropping and motion.
import { PNG } from "pngjs";
import { describe, expect, it } from "vitest";
import { expectAccessible } from "./a11y";
import { type Box, drag, elements, inspector, screenPoint, settledView, startDesigner } from "./designerPage";
import { scaled } from "./timeScale";

const { openDesigner, openWithText } = startDesigner();

describe("designer", () => {
  it("adds, moves, undoes, saves and exports a text", async () => {
    const { page, errors } = await openDesigner();
    await page.getByRole("button", { name: "Text", exact: true }).click();
    await expect.poll(() => elements(page)).toHaveLength(1);
    const [added] = await elements(page);
    expect(added!.runs![0]!.text).toBe("Your headline");
    await expect.poll(() => inspector(page, "X")).toBe(added!.transform.x);
    await page.keyboard.press("Escape");

    await settledView(page);
    const [, , zoom, s] = (await page.locator("[data-view]").getAttribute("data-view"))!.split(",").map(Number) as number[];
    const start = await screenPoint(page, 0, added!.transform.x + added!.transform.width / 2, added!.transform.y + 60);
    await drag(page, start, 40, 100);
    // One screen pixel of slack: the pointer lands on whole device pixels.
    const pixel = 1 / (s! * zoom!);
    const near = (value: number, expected: number) => Math.abs(value - expected) <= pixel;
    const moved = { x: added!.transform.x + 40 * pixel, y: added!.transform.y + 100 * pixel };
    await expect.poll(async () => near(await inspector(page, "Y"), moved.y)).toBe(true);
    expect(near(await inspector(page, "X"), moved.x)).toBe(true);

    await page.keyboard.press("Control+z");
    await expect.poll(() => inspector(page, "Y")).toBe(added!.transform.y);
    await page.keyboard.press("Control+Shift+z");
    await expect.poll(async () => near(await inspector(page, "Y"), moved.y)).toBe(true);
    const final = (await elements(page))[0]!.transform;

    // The autosave writes the artboard with the revision it last saw.
    await expect
      .poll(() => page.evaluate(() => {
        const rows = [...window.designerTest.rows.artboards.values()][0]!;
        const saves = window.designerTest.rows.log.filter((c) => c.name === "artboards:save");
        const doc = rows[0]!.document as unknown as { elements: { transform: Box }[] };
        return { revision: rows[0]!.revision, y: doc.elements[0]?.transform.y, lastExpected: saves.at(-1)?.args.expectedRevision };
      }), { timeout: scaled(15_000) })
      .toMatchObject({ y: final.y });
    const saved = await page.evaluate(() => {
      const rows = [...window.designerTest.rows.artboards.values()][0]!;
      const saves = window.designerTest.rows.log.filter((c) => c.name === "artboards:save");
      return { revision: rows[0]!.revision, lastExpected: saves.at(-1)?.args.expectedRevision };
    });
    expect(saved.lastExpected).toBe(saved.revision - 1);

    await page.getByRole("button", { name: "Export" }).click();
    await page.getByRole("menuitem", { name: "Download files (PNG)" }).click();
    await expect.poll(() => page.evaluate(() => window.designerTest.written.length), { timeout: scaled(30_000) }).toBe(2);
    const file = await page.evaluate(() => window.designerTest.written[0]!);
    expect(file).toMatchObject({ folder: "/exports", name: "Demo-1-One.png" });
    const png = PNG.sync.read(Buffer.from(file.bytes));
    expect([png.width, png.height]).toEqual([3840, 2160]);
    const light = (x0: number, y0: number, w: number, h: number) => {
      let n = 0;
      for (let y = Math.max(0, Math.round(y0)); y < Math.min(2160, y0 + h); y += 2)
        for (let x = Math.max(0, Math.round(x0)); x < Math.min(3840, x0 + w); x += 2) {
          const i = (y * 3840 + x) * 4;
          if (png.data[i]! > 200 && png.data[i + 1]! > 200 && png.data[i + 2]! > 200) n++;
        }
      return n;
    };
    expect(light(final.x, final.y, final.width, final.height)).toBeGreaterThan(500);
    expect(light(added!.transform.x, added!.transform.y, added!.transform.width, added!.transform.height)).toBe(0);
    const corner = (0 * 3840 + 0) * 4;
    expect([...png.data.subarray(corner, corner + 4)]).toEqual([0x10, 0x18, 0x27, 255]);
    expect(errors).toEqual([]);
  });

  it("snaps a Shift-rotation to 15° steps and moves or copies a text to the neighbour artboard", async () => {
    const { page, errors } = await openWithText();
    const box = (await elements(page))[0]!.transform;
    const [, , zoom, s] = (await page.locator("[data-view]").getAttribute("data-view"))!.split(",").map(Number) as number[];
    const k = s! * zoom!;

    // The rotation handle sits 40 px above the top centre; turn it 52° about the centre.
    const centre = await screenPoint(page, 0, box.x + box.width / 2, box.y + box.height / 2);
    const top = await screenPoint(page, 0, box.x + box.width / 2, box.y);
    const handle = { x: top.x, y: top.y - 40 };
    const radius = centre.y - handle.y;
    const turn = (52 * Math.PI) / 180;
    await page.mouse.move(handle.x, handle.y);
    await page.mouse.down();
    await page.keyboard.down("Shift");
    for (let i = 1; i <= 10; i++) {
      const a = (turn * i) / 10;
      await page.mouse.move(centre.x + radius * Math.sin(a), centre.y - radius * Math.cos(a));
    }
    await page.mouse.up();
    await page.keyboard.up("Shift");
    await expect.poll(async () => (await elements(page))[0]?.transform.rotation).toBe(45);
    await page.keyboard.press("Control+z");
    await expect.poll(async () => (await elements(page))[0]?.transform.rotation).toBe(0);

    // 9 % of the box stays on its artboard, most of the rest lands on the neighbour.
    const dx = (3840 - 0.09 * box.width - box.x) * k;
    const grip = await screenPoint(page, 0, box.x + box.width / 2, box.y + 60);
    await drag(page, grip, dx, 0);
    await expect.poll(async () => [(await elements(page, 0)).length, (await elements(page, 1)).length]).toEqual([0, 1]);
    await page.keyboard.press("Control+z");
    await expect.poll(async () => [(await elements(page, 0)).length, (await elements(page, 1)).length]).toEqual([1, 0]);

    await drag(page, grip, dx, 0, ["Alt"]);
    await expect.poll(async () => [(await elements(page, 0)).length, (await elements(page, 1)).length]).toEqual([1, 1]);
    const [original] = await elements(page, 0);
    const [copy] = await elements(page, 1);
    expect(copy!.id).not.toBe(original!.id);
    expect(copy!.transform.x).toBeLessThan(0);
    expect(errors).toEqual([]);
  });

  it("offers the element commands on a right click", async () => {
    const { page, errors } = await openWithText();
    const box = (await elements(page))[0]!.transform;
    await page.getByRole("button", { name: "Fit all" }).click();
    const at = await screenPoint(page, 0, box.x + box.width / 2, box.y + 60);
    await page.mouse.click(at.x, at.y, { button: "right" });
    await page.getByRole("menuitem", { name: /Duplicate/ }).click();
    await expect.poll(async () => (await elements(page)).map((e) => e.transform.x)).toEqual([box.x, box.x + 32]);
    await page.mouse.click(at.x, at.y, { button: "right" });
    const entries = page.getByRole("menu").getByRole("menuitem");
    await expect.poll(() => entries.evaluateAll((items) => items.map((b) => [b.querySelector("span")!.textContent, (b as HTMLButtonElement).disabled]))).toEqual([
      ["Copy", false],
      ["Paste", true],
      ["Duplicate", false],
      ["Copy styles", false],
      ["Paste styles", true],
      ["Copy highlight", false],
      ["Paste highlight", true],
      ["Crop", true],
      ["Edit with AI", true],
      ["Bring to front", false],
      ["Send to back", false],
      ["Delete", false],
    ]);
    await page.getByRole("menuitem", { name: /Send to back/ }).click();
    await expect.poll(async () => (await elements(page)).map((e) => e.transform.x)).toEqual([box.x + 32, box.x]);
    // A right click on a multi-selection offers the commands for all of it.
    await page.mouse.click(at.x, at.y);
    for (let i = 0; i < 30; i++) await page.keyboard.press("Shift+ArrowDown");
    await expect.poll(async () => Math.max(...(await elements(page)).map((e) => e.transform.y)) - box.y).toBeGreaterThanOrEqual(300);
    const moved = await screenPoint(page, 0, box.x + box.width / 2, box.y + 400);
    await page.mouse.click(moved.x, moved.y);
    await page.keyboard.down("Shift");
    await page.mouse.click(at.x, at.y);
    await page.keyboard.up("Shift");
    await page.getByRole("heading", { name: "2 selected" }).waitFor();
    await page.mouse.click(at.x, at.y, { button: "right" });
    await page.getByRole("menuitem", { name: /Delete/ }).click();
    await expect.poll(() => elements(page)).toEqual([]);
    expect(errors).toEqual([]);
  });

  it("draws and picks an element only on its artboard and rings the artboard it is dragged onto", async () => {
    const { page, errors } = await openDesigner("?overhang");
    await page.getByRole("button", { name: "Fit all" }).click();
    const red = async (p: { x: number; y: number }) => {
      const shot = PNG.sync.read(await page.screenshot({ clip: { x: Math.round(p.x), y: Math.round(p.y), width: 1, height: 1 } }));
      return shot.data[0]! > 200 && shot.data[1]! < 80;
    };
    const inside = await screenPoint(page, 0, 3600, 1080);
    const beyond = await screenPoint(page, 0, 4040, 1080);
    await expect.poll(() => red(inside)).toBe(true);
    expect(await red(beyond)).toBe(false);
    const heading = page.getByRole("complementary", { name: "Inspector" }).getByRole("heading", { level: 2 }).first();
    await page.mouse.click(inside.x, inside.y);
    await expect.poll(() => heading.textContent()).toBe("Bar");
    await page.mouse.click(beyond.x, beyond.y);
    await expect.poll(() => heading.textContent()).not.toBe("Bar");
    const onNeighbour = await screenPoint(page, 0, 5000, 1080);

    const [, , zoom, s] = (await page.locator("[data-view]").getAttribute("data-view"))!.split(",").map(Number) as number[];
    const dx = 1400 * s! * zoom!;
    await page.mouse.move(inside.x, inside.y);
    await page.mouse.down();
    for (let i = 1; i <= 10; i++) await page.mouse.move(inside.x + (dx * i) / 10, inside.y);
    await expect.poll(() => page.locator('[data-plate="board2"]').getAttribute("data-ring")).toBe("drop");
    // On its way to the neighbour the bar is drawn there, outside its own artboard.
    expect(await red(onNeighbour)).toBe(true);
    await page.mouse.up();
    await expect.poll(async () => (await elements(page, 1)).map((e) => e.id)).toEqual(["bar"]);
    await expect.poll(() => page.locator('[data-plate="board2"]').getAttribute("data-ring")).toBe("active");
    expect(errors).toEqual([]);
  });

  it("adds a shape, restyles it and reorders it in the layers panel", async () => {
    const { page, errors } = await openDesigner();
    await page.getByRole("button", { name: "Shape", exact: true }).click();
    await page.getByRole("menuitem", { name: "Rectangle" }).click();
    await expect.poll(async () => (await elements(page)).map((e) => (e as { name?: string }).name)).toEqual(["Rectangle"]);
    const fill = page.getByRole("complementary", { name: "Inspector" }).getByRole("group", { name: "Fill" });
    await fill.getByText("Linear", { exact: true }).click();
    await fill.getByRole("button", { name: "Add color" }).click();
    const fillOf = async () => ((await elements(page))[0] as unknown as { fill: { kind: string; stops?: { offset: number }[] } }).fill;
    await expect.poll(async () => (await fillOf()).stops?.map((s) => s.offset)).toEqual([0, 0.5, 1]);
    expect((await fillOf()).kind).toBe("linear-gradient");

    await page.getByRole("button", { name: "Text", exact: true }).click();
    await expect.poll(async () => (await elements(page)).length).toBe(2);
    await page.keyboard.press("Escape");
    await page.getByRole("button", { name: "Layers", exact: true }).click();
    const rows = page.getByRole("list", { name: "Layers" }).getByRole("listitem");
    await expect.poll(() => rows.allInnerTexts().then((t) => t.map((r) => r.split("\n").find((l) => l === "Rectangle" || l === "New text")))).toEqual(["New text", "Rectangle"]);
    const grip = (await rows.nth(1).getByRole("button", { name: "Reorder Rectangle" }).boundingBox())!;
    const top = (await rows.nth(0).boundingBox())!;
    await page.mouse.move(grip.x + grip.width / 2, grip.y + grip.height / 2);
    await page.mouse.down();
    for (let i = 1; i <= 5; i++) await page.mouse.move(grip.x + grip.width / 2, grip.y + ((top.y + 4 - grip.y) * i) / 5);
    await page.mouse.up();
    const names = async () => (await elements(page)).map((e) => (e as { name?: string }).name);
    await expect.poll(names).toEqual(["New text", "Rectangle"]);
    await expectAccessible(page, "the inspector");
    await expectAccessible(page, "the layers panel");
    await page.keyboard.press("Control+z");
    await expect.poll(names).toEqual(["Rectangle", "New text"]);
    expect(errors).toEqual([]);
  });

  it("styles only the words selected on the canvas", async () => {
    const { page, errors } = await openDesigner();
    await page.getByRole("button", { name: "Text", exact: true }).click();
    await expect.poll(() => elements(page)).toHaveLength(1);
    // Typing starts a frame after the text is added: the keys before that would go to the page.
    await expect.poll(() => page.evaluate(() => document.activeElement?.tagName === "TEXTAREA")).toBe(true);
    await page.keyboard.press("End");
    for (let i = 0; i < 8; i++) await page.keyboard.press("Shift+ArrowLeft");
    await page.getByRole("button", { name: "“headline”" }).waitFor();
    await page.getByRole("complementary", { name: "Inspector" }).getByRole("button", { name: "Bold", exact: true }).click();
    const runs = async () => (await elements(page))[0]!.runs!.map((r) => [r.text, (r as { fontWeight?: number }).fontWeight]);
    await expect.poll(runs).toEqual([["Your ", 800], ["headline", 400]]);
    expect(errors).toEqual([]);
  });

  it("pans with Space held and with the middle button, leaving the elements alone", async () => {
    const { page, errors } = await openWithText();
    await settledView(page);
    const view = async () => (await page.locator("[data-view]").getAttribute("data-view"))!.split(",").map(Number) as [number, number, number, number];
    const before = await view();
    const box = (await elements(page))[0]!.transform;
    const grip = await screenPoint(page, 0, box.x + box.width / 2, box.y + 60);
    await page.keyboard.down("Space");
    await drag(page, grip, 100, 50);
    await page.keyboard.up("Space");
    await expect.poll(async () => (await view()).slice(0, 2)).toEqual([before[0] + 100, before[1] + 50]);
    await page.mouse.move(grip.x, grip.y);
    await page.mouse.down({ button: "middle" });
    await page.mouse.move(grip.x - 30, grip.y - 20, { steps: 5 });
    await page.mouse.up({ button: "middle" });
    await expect.poll(async () => (await view()).slice(0, 2)).toEqual([before[0] + 70, before[1] + 30]);
    expect((await elements(page))[0]!.transform).toEqual(box);
    expect(errors).toEqual([]);
  });

  it("crops a shape with the crop frame and resets it", async () => {
    const { page, errors } = await openDesigner();
    await page.getByRole("button", { name: "Shape", exact: true }).click();
    await page.getByRole("menuitem", { name: "Rectangle" }).click();
    await expect.poll(async () => (await elements(page)).length).toBe(1);
    const box = (await elements(page))[0]!.transform;
    const inspectorPanel = page.getByRole("complementary", { name: "Inspector" });
    await inspectorPanel.getByRole("button", { name: "Crop", exact: true }).click();
    await inspectorPanel.getByRole("button", { name: "Done", exact: true }).waitFor();
    await settledView(page);
    const [, , zoom, s] = (await page.locator("[data-view]").getAttribute("data-view"))!.split(",").map(Number) as number[];
    const k = s! * zoom!;
    // Pull the right edge in by a quarter of the width.
    const handle = await screenPoint(page, 0, box.x + box.width, box.y + box.height / 2);
    await drag(page, handle, -(box.width / 4) * k, 0);
    const cropped = async () => (await elements(page))[0] as unknown as { transform: Box; crop?: { right: number; left: number } };
    await expect.poll(async () => ((await cropped()).crop?.right ?? 0) > 0.2).toBe(true);
    const after = await cropped();
    expect(after.crop!.left).toBe(0);
    expect(after.transform.x).toBeCloseTo(box.x, 0);
    expect(Math.abs(after.transform.width - box.width * (1 - after.crop!.right))).toBeLessThan(1);
    await page.keyboard.press("Enter");
    await inspectorPanel.getByRole("button", { name: "Crop", exact: true }).waitFor();
    await inspectorPanel.getByRole("button", { name: "Reset crop" }).click();
    await expect.poll(async () => (await cropped()).crop).toBeUndefined();
    const reset = (await cropped()).transform;
    expect(Math.abs(reset.width - box.width)).toBeLessThan(1);
    // The context menu enters crop mode too.
    const centre = await screenPoint(page, 0, box.x + box.width / 2, box.y + box.height / 2);
    await page.mouse.click(centre.x, centre.y, { button: "right" });
    await page.getByRole("menuitem", { name: "Crop", exact: true }).click();
    await inspectorPanel.getByRole("button", { name: "Done", exact: true }).waitFor();
    expect(errors).toEqual([]);
  });

  it("animates a text and retimes its keyframe on the track as one undo step", async () => {
    const { page, errors } = await openDesigner("?motion=1");
    await page.getByRole("button", { name: "Text", exact: true }).click();
    await expect.poll(() => elements(page)).toHaveLength(1);
    await page.getByRole("button", { name: "Animate" }).click();
    const inspectorPanel = page.getByRole("complementary", { name: "Inspector" });
    await inspectorPanel.getByRole("combobox", { name: "Enter" }).waitFor();
    await inspectorPanel.getByRole("button", { name: "Add keyframe here" }).click();
    type Animated = { animation?: { keyframes?: { t: number }[] } };
    const keyTimes = async () => ((await elements(page))[0] as unknown as Animated).animation?.keyframes?.map((k) => k.t);
    await expect.poll(keyTimes).toEqual([0]);

    await page.getByRole("button", { name: "Animation", exact: true }).click();
    const diamond = page.getByRole("button", { name: "Keyframe at 0 s" });
    const track = (await page.locator('[data-track]').first().boundingBox())!;
    const from = (await diamond.boundingBox())!;
    await page.mouse.move(from.x + from.width / 2, from.y + from.height / 2);
    await page.mouse.down();
    for (let i = 1; i <= 8; i++) await page.mouse.move(from.x + from.width / 2 + ((track.x + track.width / 2 - from.x - from.width / 2) * i) / 8, from.y + from.height / 2);
    await page.mouse.up();
    await expect.poll(async () => (await keyTimes())?.[0] ?? 0).toBeGreaterThan(3.5);
    const [t] = (await keyTimes())!;
    expect(Math.abs(t! * 30 - Math.round(t! * 30))).toBeLessThan(1e-6);
    await page.keyboard.press("Control+z");
    await expect.poll(keyTimes).toEqual([0]);
    expect(errors).toEqual([]);
  });

  it("adds a particle layer from the Motion menu, which makes the artboard animated", async () => {
    const { page, errors } = await openDesigner();
    await page.getByRole("button", { name: "Motion", exact: true }).click();
    await page.getByRole("menuitem", { name: "Falling leaves" }).click();
    type Layer = { type: string; seed?: number; transform: Box };
    await expect.poll(async () => ((await elements(page)) as unknown as Layer[]).map((e) => e.type)).toEqual(["particles"]);
    const board = await page.evaluate(() => (window.designerTest.document() as { artboards: { motion?: { duration: number } }[] }).artboards[0]!.motion);
    expect(board).toEqual({ duration: 8 });
    const [layer] = (await elements(page)) as unknown as Layer[];
    expect(layer!.transform).toMatchObject({ x: 0, y: 0, width: 3840, height: 2160 });
    await page.getByRole("complementary", { name: "Inspector" }).getByRole("button", { name: "New random pattern" }).click();
    await expect.poll(async () => ((await elements(page)) as unknown as Layer[])[0]!.seed).not.toBe(layer!.seed);
    expect(errors).toEqual([]);
  });
});
