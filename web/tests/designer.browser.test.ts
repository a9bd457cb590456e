import { PNG } from "pngjs";
import { describe, expect, it } from "vitest";
import type { Locator, Page } from "playwright-core";
import { expectAccessible } from "./a11y";
import { collectErrors, startBrowser } from "./browser";
import { scaled } from "./timeScale";

const session = startBrowser({ width: 1400, height: 900 });

interface Box {
  x: number;
  y: number;
  width: number;
  height: number;
  rotation: number;
}

async function openDesigner(query = ""): Promise<{ page: Page; errors: string[] }> {
  const page = await session.newPage();
  const errors = collectErrors(page, "failed-requests");
  await page.goto(`${session.address()}/tests/pages/designer.html${query}`);
  await page.getByRole("button", { name: "Text", exact: true }).waitFor();
  return { page, errors };
}

/** The designer with the library's red picture added to the first artboard by a click, the assets panel open. */
async function openWithLibraryPicture(): Promise<{ page: Page; errors: string[]; panel: Locator }> {
  const opened = await openDesigner("?library");
  await opened.page.getByRole("button", { name: "Assets", exact: true }).click();
  const panel = opened.page.getByRole("region", { name: "Assets" });
  await panel.getByText("Images", { exact: true }).click();
  await panel.getByRole("button", { name: /^red\.png/ }).click();
  await expect.poll(async () => (await elements(opened.page)).length).toBe(1);
  return { ...opened, panel };
}

/** The designer with one new text, selected and no longer open for typing. */
async function openWithText(): Promise<{ page: Page; errors: string[] }> {
  const opened = await openDesigner();
  await opened.page.getByRole("button", { name: "Text", exact: true }).click();
  await expect.poll(() => elements(opened.page)).toHaveLength(1);
  // Typing starts a frame after the text is added; Escape before that would come too early.
  const typing = () => opened.page.evaluate(() => document.activeElement?.tagName === "TEXTAREA");
  await expect.poll(typing).toBe(true);
  await opened.page.keyboard.press("Escape");
  await expect.poll(typing).toBe(false);
  return opened;
}

const elements = (page: Page, board = 0) =>
  page.evaluate((i) => (window.designerTest.document() as { artboards: { elements: { id: string; transform: Box; runs?: { text: string }[] }[] }[] }).artboards[i]!.elements, board);

/** Waits until the fonts are in and the view has stopped fitting itself (a loaded machine lays out late). */
async function settledView(page: Page): Promise<void> {
  await page.evaluate(() => document.fonts.ready.then(() => true));
  let last: string | null = null;
  await expect
    .poll(async () => {
      const now = await page.locator("[data-view]").getAttribute("data-view");
      const same = now === last;
      last = now;
      return same;
    }, { interval: 250 })
    .toBe(true);
}

/** The screen point of a design point on an artboard slot. */
async function screenPoint(page: Page, board: number, x: number, y: number): Promise<{ x: number; y: number }> {
  const host = page.locator("[data-view]");
  await settledView(page);
  const [vx, vy, zoom, s] = (await host.getAttribute("data-view"))!.split(",").map(Number) as [number, number, number, number];
  const area = (await host.boundingBox())!;
  const slotX = 56 / s + board * (3840 + 28 / s);
  const slotY = 92 / s;
  return { x: area.x + vx + (slotX + x) * s * zoom, y: area.y + vy + (slotY + y) * s * zoom };
}

async function drag(page: Page, from: { x: number; y: number }, dx: number, dy: number, modifiers: string[] = []) {
  await page.mouse.move(from.x, from.y);
  for (const key of modifiers) await page.keyboard.down(key);
  await page.mouse.down();
  for (let i = 1; i <= 10; i++) await page.mouse.move(from.x + (dx * i) / 10, from.y + (dy * i) / 10);
  await page.mouse.up();
  for (const key of modifiers) await page.keyboard.up(key);
}

const inspector = async (page: Page, label: string) => Number(await page.getByRole("complementary", { name: "Inspector" }).getByLabel(label, { exact: true }).inputValue());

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

  it("saves a dirty artboard before quitting", async () => {
    const { page, errors } = await openWithText();
    await page.keyboard.press("Shift+ArrowRight");
    await expect.poll(async () => (await elements(page))[0]!.transform.x).toBe(442);
    const outcome = await page.evaluate(async () => {
      const allowed = await window.designerTest.leave();
      const row = [...window.designerTest.rows.artboards.values()][0]![0]!;
      return { allowed, x: (row.document as unknown as { elements: { transform: Box }[] }).elements[0]?.transform.x };
    });
    expect(outcome).toEqual({ allowed: true, x: 442 });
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

  it("copies the missing headline from another device's design as one undo step", async () => {
    const { page, errors } = await openDesigner("?sources=mac-16-10");
    await page.getByRole("toolbar", { name: "Designer" }).getByRole("button", { name: "More editor actions" }).click();
    await page.getByRole("menuitem", { name: "Copy from device" }).click();
    const dialog = page.getByRole("dialog", { name: "Copy from another device" });
    await dialog.getByText("Mac", { exact: true }).waitFor();
    await dialog.getByRole("checkbox", { name: /Headline/ }).waitFor();
    await dialog.getByText("1 of 1").waitFor();
    await dialog.getByRole("button", { name: "Apply 1" }).click();
    await expect.poll(() => dialog.count()).toBe(0);
    await expect.poll(async () => (await elements(page)).map((e) => e.runs?.[0]?.text)).toEqual(["From mac-16-10"]);
    await page.keyboard.press("Control+z");
    await expect.poll(async () => (await elements(page)).length).toBe(0);

    await page.getByRole("toolbar", { name: "Designer" }).getByRole("button", { name: "More editor actions" }).click();
    await page.getByRole("menuitem", { name: "Copy from device" }).click();
    await dialog.getByRole("radiogroup", { name: "Copy mode" }).getByText("Replace everything").click();
    await dialog.getByText("The 2 Windows screens here are deleted.").waitFor();
    await dialog.getByRole("button", { name: "Replace everything" }).click();
    await expect.poll(() => dialog.count()).toBe(0);
    await expect.poll(() => page.evaluate(() => (window.designerTest.document() as { artboards: unknown[] }).artboards.length)).toBe(1);
    expect((await elements(page)).map((e) => e.runs?.[0]?.text)).toEqual(["From mac-16-10"]);
    const calls = await page.evaluate(() => window.designerTest.rows.log.filter((c) => c.name === "designs:removeTarget" || c.name === "designs:create").map((c) => [c.name, (c.args as { name?: string }).name]));
    expect(calls.slice(-2)).toEqual([["designs:removeTarget", undefined], ["designs:create", "Demo · Windows"]]);
    await page.locator(".tv-toast-stack").getByText("Design deleted").waitFor();
    expect(errors).toEqual([]);
  });

  it("restyles the design with a template as one undo step", async () => {
    const { page, errors } = await openDesigner();
    const theme = () => page.evaluate(() => JSON.stringify((window.designerTest.document() as { theme: unknown }).theme));
    const before = await theme();
    await page.getByRole("toolbar", { name: "Designer" }).getByRole("button", { name: "More editor actions" }).click();
    await page.getByRole("menuitem", { name: "Design style" }).click();
    const dialog = page.getByRole("dialog", { name: "Design style" });
    expect(await dialog.getByRole("button", { name: "Apply" }).isDisabled()).toBe(true);
    await expect.poll(() => dialog.getByRole("img", { name: "Screen 2" }).count()).toBe(5);
    await dialog.getByRole("radio", { name: /Daylight/ }).click();
    await dialog.getByRole("button", { name: "Apply" }).click();
    await expect.poll(() => dialog.count()).toBe(0);
    expect(await theme()).not.toBe(before);
    expect(await theme()).toContain("#eef2fb");
    await page.keyboard.press("Control+z");
    await expect.poll(theme).toBe(before);
    expect(errors).toEqual([]);
  });

  it("draws the design's own pictures in the style previews", async () => {
    const { page, errors } = await openWithLibraryPicture();
    await page.getByRole("toolbar", { name: "Designer" }).getByRole("button", { name: "More editor actions" }).click();
    await page.getByRole("menuitem", { name: "Design style" }).click();
    const preview = page.getByRole("dialog", { name: "Design style" }).getByRole("img", { name: "Screen 1" }).first();
    await preview.waitFor();
    // The red picture sits in the middle of the first screen. The previews are drawn again when
    // the design or its pictures change, so the picture read is whichever is shown at the time.
    const centre = () =>
      preview
        .evaluate(async (img: HTMLImageElement) => {
          await img.decode();
          const canvas = Object.assign(document.createElement("canvas"), { width: img.naturalWidth, height: img.naturalHeight });
          const ctx = canvas.getContext("2d")!;
          ctx.drawImage(img, 0, 0);
          const [red, green] = ctx.getImageData(img.naturalWidth / 2, img.naturalHeight / 2, 1, 1).data;
          return red! > 200 && green! < 60;
        })
        .catch(() => false);
    await expect.poll(centre, { timeout: scaled(15_000) }).toBe(true);
    expect(errors).toEqual([]);
  });

  it("moves Undo, Redo and Store preview into the More menu on a narrow toolbar", async () => {
    const { page, errors } = await openDesigner("?target=play-phone");
    const toolbar = page.getByRole("toolbar", { name: "Designer" });
    await toolbar.getByRole("button", { name: "Store preview" }).waitFor();
    await page.setViewportSize({ width: 900, height: 900 });
    await expect.poll(() => toolbar.getByRole("button", { name: "Undo" }).count()).toBe(0);
    expect(await toolbar.getByRole("button", { name: "Store preview" }).count()).toBe(0);
    await toolbar.getByRole("button", { name: "More editor actions" }).click();
    expect((await page.getByRole("menuitem").allTextContents()).slice(0, 3).map((t) => t.replace(/Ctrl.*$/, ""))).toEqual(["Undo", "Redo", "Store preview"]);
    await page.getByRole("menuitem", { name: "Store preview" }).click();
    await page.getByRole("dialog", { name: "Google Play preview" }).waitFor();
    expect(errors).toEqual([]);
  });

  it("copies a header design from the chosen art design", async () => {
    const page = await session.newPage();
    const errors = collectErrors(page, "failed-requests");
    await page.goto(`${session.address()}/tests/pages/designer.html?target=apple-header&variant=header&empty&sources=apple-search,apple-header-video`);
    await page.getByRole("combobox", { name: "Copy from" }).click();
    await expect.poll(() => page.getByRole("option").allTextContents()).toEqual(["App Store header · Video", "App Store search results · Image"]);
    await page.getByRole("option", { name: "App Store search results · Image" }).click();
    await page.getByRole("button", { name: "Copy this design" }).click();
    await expect.poll(() => page.evaluate(() => (window.designerTest.document() as { target?: string } | null)?.target)).toBe("apple-header");
    expect((await elements(page)).map((e) => e.runs?.[0]?.text)).toEqual(["From apple-search"]);
    expect(errors).toEqual([]);
  });

  it("adds a device, deletes its design and restores it from Recently deleted", async () => {
    const { page, errors } = await openDesigner();
    const toolbar = page.getByRole("toolbar", { name: "Designer" });
    await toolbar.getByRole("combobox", { name: "Device" }).click();
    await page.getByRole("option", { name: "+ Add device…" }).click();
    await page.getByRole("dialog", { name: "Add device" }).getByRole("button", { name: "Add Apple TV" }).click();
    await page.getByRole("heading", { name: "No Apple TV screenshots yet" }).waitFor();
    const updates = await page.evaluate(() => window.designerTest.rows.log.filter((c) => c.name === "projects:update").map((c) => c.args));
    expect(updates).toEqual([{ projectId: "p1", targets: ["windows-16-9", "apple-tv"] }]);
    // The Windows design open before cannot seed a frameless Apple TV design.
    await page.getByText("A Windows layout can't be reused here: Apple TV has no device frame.").waitFor();
    await page.getByRole("button", { name: "Use template" }).click();
    await expect.poll(() => page.evaluate(() => (window.designerTest.document() as { target?: string } | null)?.target)).toBe("apple-tv");

    await toolbar.getByRole("button", { name: "More editor actions" }).click();
    await page.getByRole("menuitem", { name: "Delete Apple TV design" }).click();
    const question = page.getByRole("dialog", { name: "Delete Apple TV screenshots?" });
    await question.getByText(/^The \d+ Apple TV screens are deleted\./).waitFor();
    await question.getByRole("button", { name: "Delete" }).click();
    await page.getByRole("heading", { name: "No Apple TV screenshots yet" }).waitFor();
    await page.locator(".tv-toast-stack").getByText("Design deleted").waitFor();

    await page.getByRole("button", { name: "Recently deleted" }).click();
    const deleted = page.getByRole("dialog", { name: "Recently deleted" });
    await deleted.getByText(/^Apple TV · /).waitFor();
    await deleted.getByRole("button", { name: "Restore" }).click();
    await expect.poll(() => page.evaluate(() => (window.designerTest.document() as { target?: string } | null)?.target)).toBe("apple-tv");
    expect(await page.evaluate(() => window.designerTest.rows.log.filter((c) => c.name === "designs:restoreDesigns").length)).toBe(1);
    expect(errors).toEqual([]);
  });

  it("says beside the Device select why a switch was refused, and switches once the save goes through", async () => {
    const { page, errors } = await openDesigner("?target=mac-16-10&targets=mac-16-10,windows-16-9&sources=windows-16-9&saveFails");
    const toolbar = page.getByRole("toolbar", { name: "Designer" });
    const device = toolbar.getByRole("combobox", { name: "Device" });
    await page.getByRole("button", { name: "Text", exact: true }).click();
    await expect.poll(() => elements(page)).toHaveLength(1);
    const choose = async (label: string) => {
      await device.click();
      await page.getByRole("option", { name: label, exact: true }).click();
    };
    await choose("Windows");
    const reason = toolbar.getByRole("status").filter({ hasText: "The cloud did not take the save." });
    await reason.waitFor();
    // The reason sits right after the select, where the user looks.
    expect(await reason.evaluate((note) => note.previousElementSibling?.matches('[aria-label="Device"], :has([aria-label="Device"])'))).toBe(true);
    expect(await device.textContent()).toContain("Mac");
    expect(await page.evaluate(() => (window.designerTest.document() as { target: string }).target)).toBe("mac-16-10");

    await page.evaluate(() => window.designerTest.saveWorks());
    await choose("Windows");
    await expect.poll(() => page.evaluate(() => (window.designerTest.document() as { target?: string } | null)?.target)).toBe("windows-16-9");
    await expect.poll(() => reason.count()).toBe(0);
    expect(await device.textContent()).toContain("Windows");
    expect(errors).toEqual([]);
  });

  it("shows the Google Play design at once when the media type changes from App Store screenshots", async () => {
    const { page, errors } = await openDesigner("?section&target=iphone-69-portrait&targets=iphone-69-portrait,play-phone&sources=play-phone");
    const device = page.getByRole("toolbar", { name: "Designer" }).getByRole("combobox", { name: "Device" });
    const open = () => page.evaluate(() => {
      const doc = window.designerTest.document() as { target: string; artboards: { elements: { runs?: { text: string }[] }[] }[] } | null;
      return doc && { target: doc.target, text: doc.artboards[0]?.elements[0]?.runs?.[0]?.text ?? null };
    });
    await expect.poll(open).toEqual({ target: "iphone-69-portrait", text: null });
    await page.getByRole("combobox", { name: "Media type" }).click();
    await page.getByRole("option", { name: "Google Play screenshots" }).click();
    // The choice is the Android phone from the first render on, never an empty select.
    expect(await device.textContent()).toContain("Android phone");
    await expect.poll(open).toEqual({ target: "play-phone", text: "From play-phone" });
    expect(await device.textContent()).toContain("Android phone");
    expect(errors).toEqual([]);
  });

  it("keeps the active artboard in view when Fit all cannot show ten landscape artboards", async () => {
    const { page, errors } = await openDesigner("?boards=10");
    const host = page.locator("[data-view]");
    const zoom = async () => Number((await host.getAttribute("data-view"))!.split(",")[2]);
    const inView = async (id: string) => {
      const area = (await host.boundingBox())!;
      const plate = (await page.locator(`[data-plate="${id}"]`).boundingBox())!;
      return plate.x >= area.x && plate.x + plate.width <= area.x + area.width;
    };
    await settledView(page);
    expect(await zoom()).toBe(0.2);
    expect(await inView("board1")).toBe(true);

    // Scroll along the row, make the eighth artboard active, then fit again.
    const area = (await host.boundingBox())!;
    await page.mouse.move(area.x + area.width / 2, area.y + area.height / 2);
    await page.mouse.wheel(1000, 0);
    await settledView(page);
    await page.mouse.click(...(Object.values(await screenPoint(page, 7, 1920, 1080)) as [number, number]));
    await expect.poll(() => page.locator('[data-ring="active"]').getAttribute("data-plate")).toBe("board8");
    await page.mouse.wheel(-3000, 0);
    await settledView(page);
    expect(await inView("board8")).toBe(false);
    await page.getByRole("button", { name: "Fit all" }).click();
    await settledView(page);
    expect(await zoom()).toBe(0.2);
    expect(await inView("board8")).toBe(true);
    expect(errors).toEqual([]);
  });

  it("shows, adds and puts in use the variants of a header design", async () => {
    const page = await session.newPage();
    const errors = collectErrors(page, "failed-requests");
    await page.goto(`${session.address()}/tests/pages/designer.html?target=apple-header&variant=header&locales=en-US,de-DE`);
    type Doc = { artboards: { id: string; name: string; excluded?: boolean }[] };
    const toolbar = page.getByRole("toolbar", { name: "Designer" });
    await toolbar.getByRole("combobox", { name: "Variant" }).waitFor();
    // The toolbar from left to right.
    const controls = await toolbar
      .locator('button:not([role="combobox"]), [role="combobox"], .tv-save-state')
      .evaluateAll((found) => found.map((e) => (e.getAttribute("role") === "combobox" || e.classList.contains("tv-save-state") ? e.getAttribute("aria-label") : e.textContent?.trim())));
    expect(controls).toEqual(["Variant", "Device", "Language", "Translate texts", "Undo", "Redo", "Saved", "AI", "Store preview", "Export", "More editor actions"]);
    const boards = () => page.evaluate(() => (window.designerTest.document() as Doc).artboards.map((a) => `${a.name}${a.excluded ? "" : " (in use)"}`));
    const variant = toolbar.getByRole("combobox", { name: "Variant" });
    await variant.click();
    const shown = await boards();
    expect(await page.getByRole("option").allTextContents()).toEqual([...shown.map((b) => b.replace(" (in use)", " · in use")), "+ New variant"]);

    // A new variant copies the current one, is shown, and is not in use until asked.
    await page.getByRole("option", { name: "+ New variant" }).click();
    await expect.poll(() => page.evaluate(() => (window.designerTest.document() as Doc).artboards.length)).toBe(shown.length + 1);
    const copy = (await page.evaluate(() => (window.designerTest.document() as Doc).artboards[1]!))!;
    expect(copy.excluded).toBe(true);
    await expect.poll(() => variant.textContent()).toBe(copy.name);
    await page.getByRole("button", { name: "Use this one" }).click();
    await expect.poll(boards).toEqual([shown[0]!.replace(" (in use)", ""), `${copy.name} (in use)`, ...shown.slice(1).map((b) => b.replace(" (in use)", ""))]);
    expect(await page.getByRole("button", { name: "Use this one" }).count()).toBe(0);

    // Showing another variant offers it for use again.
    await variant.click();
    await page.getByRole("option", { name: shown[0]!.replace(" (in use)", ""), exact: true }).click();
    await page.getByRole("button", { name: "Use this one" }).waitFor();
    expect(errors).toEqual([]);
  });

  it("previews a Google Play design and App Store search art as the stores show them", async () => {
    const page = await session.newPage();
    const errors = collectErrors(page, "failed-requests");
    await page.goto(`${session.address()}/tests/pages/designer.html?target=play-phone`);
    await page.getByRole("button", { name: "Store preview" }).click();
    const play = page.getByRole("dialog", { name: "Google Play preview" });
    await expect.poll(() => play.getByRole("img", { name: /^Screenshot / }).count()).toBe(2);
    const shot = await play.getByRole("img", { name: "Screenshot 1" }).evaluate((img: HTMLImageElement) => img.complete && [img.naturalWidth, img.naturalHeight]);
    expect(shot).toEqual([Math.round((416 * 3840) / 2160), 416]);
    await page.keyboard.press("Escape");

    await page.goto(`${session.address()}/tests/pages/designer.html?target=apple-search&variant=search`);
    await page.getByRole("button", { name: "Store preview" }).click();
    const apple = page.getByRole("dialog", { name: "Approximate App Store preview" });
    await apple.getByRole("img", { name: "Your artwork" }).waitFor();
    await apple.getByText("Search Results").click();
    await expect.poll(() => apple.getByRole("img", { name: "Your artwork" }).evaluate((img) => getComputedStyle(img).aspectRatio)).toBe("3 / 2");
    await apple.getByText("Get", { exact: true }).waitFor();
    expect(errors).toEqual([]);
  });

  it("starts a new feature graphic with the project's logo", async () => {
    const page = await session.newPage();
    const errors = collectErrors(page, "failed-requests");
    await page.goto(`${session.address()}/tests/pages/designer.html?target=play-feature-graphic&variant=feature-graphic&empty&logo`);
    type Doc = { target: string; artboards: { elements: { name: string; type: string; assetId?: string }[] }[] };
    await expect.poll(() => page.evaluate(() => (window.designerTest.document() as Doc | null)?.target)).toBe("play-feature-graphic");
    const elements = await page.evaluate(() => (window.designerTest.document() as Doc).artboards[0]!.elements);
    expect(elements.find((e) => e.name === "Logo")).toMatchObject({ type: "image", assetId: "asset_1" });
    const created = await page.evaluate(() => window.designerTest.rows.log.filter((c) => c.name === "designs:create").map((c) => c.args.name));
    expect(created).toEqual(["Demo · Feature graphic"]);
    expect(errors).toEqual([]);
  });

  it("saves the feature graphic for Google Play", async () => {
    const page = await session.newPage();
    const errors = collectErrors(page, "failed-requests");
    await page.goto(`${session.address()}/tests/pages/designer.html?target=play-feature-graphic&variant=feature-graphic`);
    await page.getByRole("button", { name: "Export" }).click();
    expect(await page.getByRole("menuitem").allTextContents()).toEqual(["Download files (JPG)", "Use in Google Play"]);
    await page.getByRole("menuitem", { name: "Use in Google Play" }).click();
    await page.getByText("Saved as the Google Play feature graphic for en-US").waitFor();
    const registered = await page.evaluate(() => [...window.designerTest.rows.assets.values()].map((a) => ({ displayType: a.displayType, fileName: a.fileName, mimeType: a.mimeType })));
    expect(registered).toEqual([{ displayType: "PLAY_FEATURE_GRAPHIC", fileName: "feature-graphic-en-US.png", mimeType: "image/png" }]);
    expect(errors).toEqual([]);
  });

  it("writes texts with AI: the request, editable suggestions and their place on the shelf or in the artboards", async () => {
    const { page, errors } = await openDesigner();
    type Doc = { shelf: { elements: { name: string; localeText?: Record<string, string> }[] }; artboards: { elements: { name: string; localeText?: Record<string, string> }[] }[] };
    const doc = () => page.evaluate(() => window.designerTest.document() as Doc);
    await page.getByRole("button", { name: "AI", exact: true }).click();
    await page.getByRole("menuitem", { name: "Write texts" }).click();
    const dialog = page.getByRole("dialog", { name: "Generate copy" });
    await dialog.getByPlaceholder("Optional, e.g. concise and benefit-focused").fill("Keep it short.");
    await dialog.getByRole("combobox", { name: "Presets" }).click();
    await page.getByRole("option", { name: "Punchy & bold" }).click();
    await dialog.getByText("Medium", { exact: true }).click();
    await dialog.getByRole("button", { name: "Generate" }).click();
    await dialog.getByLabel("Headline for screenshot 2").fill("Own words");
    const sent = await page.evaluate(() => window.designerTest.rows.log.find((c) => c.name === "ai/storeCopy:generateApple")!.args);
    expect(sent).toMatchObject({ projectId: "p1", locale: "en-US", screenshotCount: 2, headlineMaxChars: 45, includeSubheadlines: true });
    expect(sent.instructions).toMatch(/^Keep it short\.\n\nTwo to four words per headline/);
    expect(sent).not.toHaveProperty("screenshotIds");
    await dialog.getByRole("button", { name: "Add to canvas" }).click();
    await expect.poll(async () => (await doc()).shelf.elements.map((e) => e.localeText?.["en-US"])).toEqual(["Plan your day 1", "All in one place 1", "Own words", "All in one place 2"]);
    expect((await doc()).shelf.elements.map((e) => e.name)).toEqual(["AI headline", "AI subtext", "AI headline", "AI subtext"]);
    // With a shelf text clicked the shelf is active: a new text goes there too, opened for typing.
    await page.getByRole("button", { name: "Fit all" }).click();
    await settledView(page);
    const shelved = await page.evaluate(() => (window.designerTest.document() as { shelf: { elements: { transform: Box }[] } }).shelf.elements[0]!.transform);
    const [vx, vy, zoom, s] = (await page.locator("[data-view]").getAttribute("data-view"))!.split(",").map(Number) as [number, number, number, number];
    const area = (await page.locator("[data-view]").boundingBox())!;
    await page.mouse.click(area.x + vx + (shelved.x + shelved.width / 2) * s * zoom, area.y + vy + (shelved.y + shelved.height / 2) * s * zoom);
    await page.keyboard.press("Escape");
    await page.getByRole("button", { name: "Text", exact: true }).click();
    await expect.poll(async () => (await doc()).shelf.elements.map((e) => e.name).at(-1)).toBe("New text");
    await expect.poll(() => page.evaluate(() => document.activeElement?.tagName)).toBe("TEXTAREA");
    await page.keyboard.press("Escape");
    expect((await doc()).artboards.map((a) => a.elements.length)).toEqual([0, 0]);

    await page.getByRole("button", { name: "AI", exact: true }).click();
    await page.getByRole("menuitem", { name: "Write texts" }).click();
    await dialog.getByRole("switch", { name: "Subtitles" }).click();
    await dialog.getByRole("switch", { name: "Replace text in screenshots" }).click();
    await dialog.getByRole("button", { name: "Generate" }).click();
    await dialog.getByRole("button", { name: "Apply" }).click();
    await expect.poll(async () => (await doc()).artboards.map((a) => a.elements.map((e) => `${e.name}: ${e.localeText?.["en-US"]}`))).toEqual([["Headline: Plan your day 1"], ["Headline: Plan your day 2"]]);
    expect(errors).toEqual([]);
  });

  it("makes the first shown screenshot the project cover and writes texts in the chosen language", async () => {
    const page = await session.newPage();
    const errors = collectErrors(page, "failed-requests");
    await page.goto(`${session.address()}/tests/pages/designer.html?frame&locales=en-US,de-DE`);
    await page.getByRole("button", { name: "Text", exact: true }).waitFor();
    await expect.poll(() => page.evaluate(() => window.designerTest.rows.covers.get("p1") ?? null)).toBe("shot-1");

    await page.getByRole("combobox", { name: "Language" }).click();
    await page.getByRole("option", { name: /German/ }).click();
    await page.getByRole("button", { name: "AI", exact: true }).click();
    await page.getByRole("menuitem", { name: "Write texts" }).click();
    const dialog = page.getByRole("dialog", { name: "Generate copy" });
    await dialog.getByRole("switch", { name: "Replace text in screenshots" }).click();
    await dialog.getByRole("button", { name: "Generate" }).click();
    await dialog.getByRole("button", { name: "Apply" }).click();
    const sent = await page.evaluate(() => window.designerTest.rows.log.find((c) => c.name === "ai/storeCopy:generateApple")!.args.locale);
    expect(sent).toBe("de-DE");
    // Texts written while German is chosen are German texts.
    await expect
      .poll(() => page.evaluate(() => (window.designerTest.document() as { artboards: { elements: { name: string; localeText?: Record<string, string> }[] }[] }).artboards[0]!.elements.find((e) => e.name === "Headline")?.localeText))
      .toEqual({ "de-DE": "Plan your day 1" });
    expect(errors).toEqual([]);
  });

  it("designs the feature graphic with AI on request and uses the result on the banner", async () => {
    const page = await session.newPage();
    const errors = collectErrors(page, "failed-requests");
    let uploads = 0;
    await page.route("**/ai-upload", (route) => route.fulfill({ json: { storageId: `stored-${++uploads}` } }));
    // The saved result is a library file the canvas then draws from the library's address.
    const stored = new PNG({ width: 4, height: 4 });
    await page.route("https://assets.example/**", (route) => route.fulfill({ contentType: "image/png", body: PNG.sync.write(stored) }));
    await page.goto(`${session.address()}/tests/pages/designer.html?target=play-feature-graphic&variant=feature-graphic`);
    await page.getByRole("button", { name: "AI", exact: true }).waitFor();
    // A request from elsewhere (the store views) opens the banner design.
    await page.evaluate(() => window.designerTest.requestAiEdit("banner"));
    const dialog = page.getByRole("dialog", { name: "Design with AI" });
    await dialog.getByPlaceholder("e.g. Plan your day in seconds").fill("Grow a habit a day");
    await dialog.getByRole("button", { name: "Bold" }).click();
    await dialog.getByRole("button", { name: "Generate" }).click();
    await dialog.getByRole("img", { name: "After" }).waitFor();
    const started = await page.evaluate(() => window.designerTest.rows.log.find((c) => c.name === "ai/imageJobs:startImageEdit")!.args);
    expect(started).toEqual({
      projectId: "p1",
      sourceId: "stored-1",
      target: "banner",
      featureGraphic: { tagline: "Grow a habit a day" },
      prompt: "Bold and eye-catching, with strong contrast, using the app's own colours.",
      size: "3840x2160",
    });
    await dialog.getByRole("button", { name: "Use on banner" }).click();
    await expect.poll(() => page.evaluate(() => (window.designerTest.document() as { artboards: { elements: { name: string; assetId?: string }[] }[] }).artboards[0]!.elements.map((e) => e.name))).toContain("AI design");
    const saved = await page.evaluate(() => {
      const asset = [...window.designerTest.rows.assets.values()].at(-1)!;
      const doc = window.designerTest.document() as { artboards: { elements: { name: string; assetId?: string }[] }[] };
      const used = doc.artboards[0]!.elements.find((e) => e.name === "AI design")!.assetId === asset._id;
      const thumbnail = window.designerTest.rows.log.find((c) => c.name === "assets:register" && c.args.fileName === asset.fileName)?.args.thumbnailObjectKey;
      return { fileName: asset.fileName, width: asset.width, used, thumbnail, applied: window.designerTest.rows.imageJobs.every((j) => j.applied) };
    });
    expect(saved).toEqual({ fileName: "feature-graphic-ai.png", width: 3840, used: true, thumbnail: "test/feature-graphic-ai-thumb.webp", applied: true });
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

  it("adds a library picture by a click and by dragging it onto the neighbour artboard", async () => {
    const { page, errors } = await openDesigner("?library");
    await page.getByRole("button", { name: "Assets", exact: true }).click();
    const panel = page.getByRole("region", { name: "Assets" });
    await panel.getByText("Images", { exact: true }).click();
    const tile = panel.getByRole("button", { name: /^red\.png/ });
    await tile.click();
    await expect.poll(async () => (await elements(page)).map((e) => (e as { name?: string }).name)).toEqual(["red.png"]);
    // A 400 × 200 picture keeps its size, centred on the artboard.
    expect((await elements(page))[0]!.transform).toMatchObject({ x: 1720, y: 980, width: 400, height: 200 });
    // The picture's inspector opens the panel again to choose another.
    await panel.getByRole("button", { name: "Close", exact: true }).click();
    await expect.poll(() => panel.count()).toBe(0);
    await page.getByRole("complementary", { name: "Inspector" }).getByRole("button", { name: "Choose image" }).click();
    await panel.getByText("Images", { exact: true }).click();

    await settledView(page);
    const from = (await tile.boundingBox())!;
    const to = await screenPoint(page, 1, 1000, 700);
    await page.mouse.move(from.x + from.width / 2, from.y + from.height / 2);
    await page.mouse.down();
    for (let i = 1; i <= 10; i++) await page.mouse.move(from.x + ((to.x - from.x) * i) / 10, from.y + ((to.y - from.y) * i) / 10);
    await expect.poll(() => page.locator('[data-ring="drop"]').getAttribute("data-plate")).toBe("board2");
    await page.mouse.up();
    await expect.poll(async () => (await elements(page, 1)).length).toBe(1);
    const dropped = (await elements(page, 1))[0]!.transform;
    // Centred on the drop point, give or take the pointer's whole pixels.
    const [, , zoom, s] = (await page.locator("[data-view]").getAttribute("data-view"))!.split(",").map(Number) as number[];
    const slack = 1 / (s! * zoom!) + 1;
    expect(Math.abs(dropped.x + 200 - 1000)).toBeLessThanOrEqual(slack);
    expect(Math.abs(dropped.y + 100 - 700)).toBeLessThanOrEqual(slack);
    expect(await page.locator('[data-ring="drop"]').count()).toBe(0);
    await expectAccessible(page, "the assets panel");

    // The viewer zooms from fit to the step above 100 % and gives the keys back when it closes.
    await panel.getByRole("button", { name: "Preview red.png" }).click();
    const viewer = page.getByRole("dialog", { name: "red.png" });
    await viewer.getByText("400 × 200").waitFor();
    await viewer.getByRole("button", { name: "Zoom in" }).click();
    await viewer.getByRole("button", { name: "150%" }).waitFor();
    await page.keyboard.press("Escape");
    await expect.poll(() => viewer.count()).toBe(0);
    expect((await elements(page, 1)).length).toBe(1);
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

  it("activates the artboard under a click and copies its background to another", async () => {
    const { page, errors } = await openDesigner();
    const inspectorPanel = page.getByRole("complementary", { name: "Inspector" });
    const backgrounds = () => page.evaluate(() => (window.designerTest.document() as { artboards: { background: unknown }[] }).artboards.map((a) => a.background));
    await page.mouse.click(...Object.values(await screenPoint(page, 0, 400, 400)) as [number, number]);
    await inspectorPanel.getByRole("heading", { name: "One" }).waitFor();
    await inspectorPanel.getByRole("button", { name: "Set background to #3478f6" }).click();
    await inspectorPanel.getByRole("button", { name: "Copy background" }).click();
    await page.mouse.click(...Object.values(await screenPoint(page, 1, 400, 400)) as [number, number]);
    await inspectorPanel.getByRole("heading", { name: "Two" }).waitFor();
    await expect.poll(() => page.locator('[data-ring="active"]').getAttribute("data-plate")).toBe("board2");
    await inspectorPanel.getByRole("button", { name: "Paste background" }).click();
    await expect.poll(backgrounds).toEqual([{ kind: "solid", color: "#3478f6" }, { kind: "solid", color: "#3478f6" }]);
    expect(errors).toEqual([]);
  });

  it("renames, skips and batch-checks artboards from their headers", async () => {
    const { page, errors } = await openDesigner();
    await settledView(page);
    type Board = { name: string; excluded?: boolean };
    const boards = () => page.evaluate(() => (window.designerTest.document() as { artboards: Board[] }).artboards.map((a) => [a.name, a.excluded ?? false]));
    const second = page.locator('[data-artboard-header="board2"]');
    await second.getByRole("button", { name: "Two", exact: true }).dblclick();
    await second.getByRole("textbox", { name: "Artboard name" }).fill("  Second  ");
    await page.keyboard.press("Enter");
    await expect.poll(boards).toEqual([["One", false], ["Second", false]]);
    // Escape leaves the name as it was.
    await second.getByRole("button", { name: "Second", exact: true }).dblclick();
    await second.getByRole("textbox", { name: "Artboard name" }).fill("Dropped");
    await page.keyboard.press("Escape");
    await expect.poll(() => second.getByRole("textbox", { name: "Artboard name" }).count()).toBe(0);
    expect(await boards()).toEqual([["One", false], ["Second", false]]);
    await page.locator('[data-artboard-header="board1"]').getByRole("button", { name: "Skip One when publishing" }).click();
    await expect.poll(boards).toEqual([["One", true], ["Second", false]]);
    await expect.poll(() => page.locator("[data-veil]").getAttribute("data-veil")).toBe("board1");
    await page.locator('[data-artboard-header="board1"]').getByRole("checkbox", { name: "Select to batch edit" }).check();
    await second.getByRole("checkbox", { name: "Select to batch edit" }).check();
    const batch = page.getByRole("toolbar", { name: "Batch" });
    await batch.getByText("2 selected").waitFor();
    // Duplicating the batch puts each copy after its source and checks the copies instead.
    await batch.getByRole("button", { name: "Duplicate" }).click();
    await expect.poll(() => boards().then((b) => b.map(([name]) => name))).toEqual(["One", "One 2", "Second", "Second 2"]);
    const checked = () => page.locator("[data-artboard-header]").evaluateAll((all) => all.filter((h) => h.querySelector<HTMLInputElement>("input[type=checkbox]")?.checked).map((h) => h.textContent?.match(/One 2|One|Second 2|Second/)?.[0]));
    await expect.poll(checked).toEqual(["One 2", "Second 2"]);
    await batch.getByText("2 selected").waitFor();
    await batch.getByRole("button", { name: "Select all" }).click();
    await batch.getByRole("button", { name: "Clear" }).click();
    await expect.poll(() => batch.count()).toBe(0);
    expect(errors).toEqual([]);
  });

  it("exports only the checked screenshots, with the pictures they show, after locking the publishing identity", async () => {
    const { page, errors, panel } = await openWithLibraryPicture();
    await panel.getByRole("button", { name: "Close", exact: true }).click();
    await settledView(page);
    await page.locator('[data-artboard-header="board1"]').getByRole("checkbox", { name: "Select to batch edit" }).check();

    await page.getByRole("button", { name: "Export" }).click();
    await page.getByRole("menuitem", { name: "Download files (PNG)" }).click();
    await page.getByText("Exported 1 screenshot to /exports").waitFor();
    const files = await page.evaluate(() => window.designerTest.written.map((f) => ({ name: f.name, bytes: f.bytes })));
    expect(files.map((f) => f.name)).toEqual(["Demo-1-One.png"]);
    // The 400 × 200 red picture sits centred on the artboard, as the canvas shows it.
    const png = PNG.sync.read(Buffer.from(files[0]!.bytes));
    const at = (x: number, y: number) => [...png.data.subarray((y * png.width + x) * 4, (y * png.width + x) * 4 + 4)];
    expect(at(1920, 1080)).toEqual([255, 0, 0, 255]);
    expect(at(1700, 1080)).toEqual([0x10, 0x18, 0x27, 255]);
    const calls = await page.evaluate(() => window.designerTest.rows.log.filter((c) => c.name.startsWith("pages:")).map((c) => [c.name, c.args]));
    expect(calls).toEqual([
      ["pages:ensurePublishingIdentity", { projectId: "p1" }],
      ["pages:lockIdentity", { projectId: "p1" }],
    ]);
    expect(errors).toEqual([]);
  });

  it("deletes an unused picture through Clean up assets", async () => {
    const { page, errors } = await openDesigner("?library");
    await page.getByRole("button", { name: "Assets", exact: true }).click();
    await page.getByRole("region", { name: "Assets" }).getByRole("button", { name: "Clean up" }).click();
    const cleanUp = page.getByRole("dialog", { name: "Clean up assets" });
    await cleanUp.getByText("Images (1)").click();
    await cleanUp.getByRole("button", { name: /^red\.png/ }).click();
    await cleanUp.getByText("1 selected").waitFor();
    await cleanUp.getByRole("button", { name: "Delete", exact: true }).click();
    const confirm = page.getByRole("dialog", { name: "Delete 1 assets?" });
    await confirm.getByText("This cannot be undone.").waitFor();
    await confirm.getByRole("button", { name: "Delete", exact: true }).click();
    await cleanUp.getByText("Every image is in use").waitFor();
    expect(await page.evaluate(() => window.designerTest.rows.assets.has("asset-red"))).toBe(false);
    expect(errors).toEqual([]);
  });

  it("keeps the designer and the assets panel working when the asset uses fail, and recovers on Try again", async () => {
    const { page, errors } = await openDesigner("?library&usageFails");
    await page.getByRole("button", { name: "Assets", exact: true }).click();
    const panel = page.getByRole("region", { name: "Assets" });
    const failed = panel.getByRole("alert").filter({ hasText: "Where assets are used could not load" });
    await failed.getByText("The asset uses are unavailable right now.").waitFor();
    expect(await page.getByText("This section could not load").count()).toBe(0);
    // The rest of the panel and the designer still work.
    await panel.getByText("Images", { exact: true }).click();
    await panel.getByRole("button", { name: /^red\.png/ }).click();
    await expect.poll(async () => (await elements(page)).length).toBe(1);
    await page.getByRole("button", { name: "Text", exact: true }).click();
    await expect.poll(async () => (await elements(page)).length).toBe(2);

    await failed.getByRole("button", { name: "Try again" }).click();
    await failed.waitFor();
    await page.evaluate(() => window.designerTest.usageWorks());
    await failed.getByRole("button", { name: "Try again" }).click();
    await failed.waitFor({ state: "detached" });
    await panel.getByRole("button", { name: /^red\.png/ }).waitFor();
    expect(errors).toEqual([]);
  });

  it("adds a store image through a copy in the project's library", async () => {
    const { page, errors } = await openDesigner("?library");
    await page.getByRole("button", { name: "Assets", exact: true }).click();
    const panel = page.getByRole("region", { name: "Assets" });
    await panel.getByRole("button", { name: "Store images" }).click();
    const group = panel.getByRole("region", { name: /^App Store · / });
    await group.getByRole("button", { name: "green.png", exact: true }).click();
    await expect.poll(async () => (await elements(page)).length).toBe(1);
    const [added] = (await elements(page)) as unknown as { assetId: string }[];
    expect(added!.assetId).not.toBe("store-green");
    expect(await page.evaluate((id) => window.designerTest.rows.assets.get(id)?.origin, added!.assetId)).toBeUndefined();
    expect(errors).toEqual([]);
  });

  it("replaces a missing file and edits a picture with AI after a mockup", async () => {
    const { page, errors } = await openDesigner("?library&missing");
    const stored = PNG.sync.write(new PNG({ width: 4, height: 4 }));
    await page.route("https://assets.example/**", (route) => route.fulfill({ contentType: "image/png", body: stored }));
    let uploads = 0;
    await page.route("**/ai-upload", (route) => route.fulfill({ json: { storageId: `stored-${++uploads}` } }));
    await page.getByRole("button", { name: "Assets", exact: true }).click();
    const panel = page.getByRole("region", { name: "Assets" });
    await panel.getByText("Images", { exact: true }).click();

    // A missing file's click asks for its replacement.
    const chooser = page.waitForEvent("filechooser");
    await panel.getByRole("button", { name: /^gone\.png/ }).click();
    const picked = PNG.sync.write(Object.assign(new PNG({ width: 30, height: 20 }), {}));
    await (await chooser).setFiles({ name: "new.png", mimeType: "image/png", buffer: picked });
    await expect.poll(() => panel.getByText("Missing file").count()).toBe(0);
    const replaced = await page.evaluate(() => window.designerTest.rows.log.find((c) => c.name === "assets:replaceFile")!.args);
    expect(replaced).toMatchObject({ assetId: "asset-gone", fileName: "new.png", mimeType: "image/png", width: 30, height: 20 });

    // "Edit with AI" from the More menu, with the iPhone mockup as the reference.
    await panel.getByRole("button", { name: "More for red.png" }).click();
    await page.getByRole("menuitem", { name: "Edit with AI" }).click();
    const dialog = page.getByRole("dialog", { name: "Edit with AI" });
    await dialog.getByRole("button", { name: "From assets" }).click();
    await dialog.getByRole("button", { name: "iPhone", exact: true }).click();
    await dialog.getByText("iPhone", { exact: true }).waitFor();
    await dialog.getByPlaceholder("Describe the change, e.g. make the background dark blue").fill("Put it on the phone");
    await dialog.getByRole("button", { name: "Generate" }).click();
    await dialog.getByRole("img", { name: "After" }).waitFor();
    const started = await page.evaluate(() => window.designerTest.rows.log.find((c) => c.name === "ai/imageJobs:startImageEdit")!.args);
    expect(started).toEqual({ projectId: "p1", sourceId: "stored-1", referenceId: "stored-2", target: "asset:asset-red", prompt: "Put it on the phone", size: expect.any(String) });
    expect(errors).toEqual([]);
  });

  it("installs the installer background into the linked app after listing what changes", async () => {
    const page = await session.newPage();
    const errors = collectErrors(page, "failed-requests");
    await page.goto(`${session.address()}/tests/pages/designer.html?target=mac-installer&variant=installer&folder`);
    await page.getByRole("button", { name: "Export" }).click();
    await page.getByRole("menuitem", { name: "Install into app" }).click();
    const question = page.getByRole("dialog", { name: "Install into the app?" });
    await expect.poll(() => question.getByRole("listitem").allTextContents()).toEqual(["src-tauri/dmg/background.png", "src-tauri/tauri.conf.json"]);
    await question.getByRole("button", { name: "Install" }).click();
    await page.getByText("Installed. Your next build uses it").waitFor();
    const installed = await page.evaluate(() => window.designerTest.installed.map((w) => ({ root: w.root, paths: w.files.map((f) => f.path), config: w.files.find((f) => f.text)?.text })));
    expect(installed).toHaveLength(1);
    expect(installed[0]).toMatchObject({ root: "/work/app", paths: ["src-tauri/dmg/background.png", "src-tauri/tauri.conf.json"] });
    // The config keeps its tab indentation.
    expect(installed[0]!.config).toContain('\n\t"bundle": {\n\t\t"macOS": {');
    expect(errors).toEqual([]);
  });

  it("adds the project's logo above the centre of a feature graphic", async () => {
    const page = await session.newPage();
    const errors = collectErrors(page, "failed-requests");
    await page.goto(`${session.address()}/tests/pages/designer.html?target=play-feature-graphic&variant=feature-graphic&logo`);
    await page.getByRole("button", { name: "Assets", exact: true }).click();
    await page.getByRole("region", { name: "Assets" }).getByRole("button", { name: "Add logo" }).click();
    type Doc = { artboards: { elements: { id: string; name: string; assetId?: string; transform: Box }[] }[] };
    await expect.poll(() => page.evaluate(() => (window.designerTest.document() as Doc).artboards[0]!.elements.map((e) => e.name))).toEqual(["Logo"]);
    const logo = await page.evaluate(() => (window.designerTest.document() as Doc).artboards[0]!.elements[0]!);
    expect(logo).toMatchObject({ assetId: "asset_1", transform: { x: 1828, y: 988, width: 184, height: 184 } });
    await expect.poll(() => page.getByRole("complementary", { name: "Inspector" }).getByLabel("X", { exact: true }).inputValue()).toBe("1828");
    expect(errors).toEqual([]);
  });

  it("enhances a screenshot with a preset and adds the result as its AI Enhance layer", async () => {
    const { page, errors } = await openDesigner();
    const stored = PNG.sync.write(new PNG({ width: 16, height: 9 }));
    await page.route("https://assets.example/**", (route) => route.fulfill({ contentType: "image/png", body: stored }));
    const uploads: string[] = [];
    await page.route("**/ai-upload", (route) => {
      uploads.push(route.request().headers()["content-type"] ?? "");
      return route.fulfill({ json: { storageId: `stored-${uploads.length}` } });
    });
    await page.getByRole("button", { name: "AI", exact: true }).click();
    await page.getByRole("menuitem", { name: "Enhance screenshot" }).click();
    const dialog = page.getByRole("dialog", { name: "AI Enhance (1)" });
    // The row shows the artboard rendered small.
    await expect.poll(() => dialog.getByRole("list", { name: "Screenshots" }).locator("img").evaluate((img: HTMLImageElement) => img.complete && img.naturalWidth)).toBe(160);
    await dialog.getByRole("button", { name: "Enhance 1" }).click();
    await dialog.getByText("Add a prompt, or an instruction to each highlighted screenshot.").waitFor();
    await dialog.getByRole("combobox", { name: "Presets" }).click();
    await page.getByRole("option", { name: "Premium dark" }).click();
    await expect.poll(() => dialog.getByRole("alert").count()).toBe(0);
    const reference = PNG.sync.write(new PNG({ width: 4000, height: 100 }));
    await dialog.getByLabel("Choose style references").setInputFiles([
      { name: "look.png", mimeType: "image/png", buffer: reference },
      { name: "notes.txt", mimeType: "text/plain", buffer: Buffer.from("text") },
    ]);
    await dialog.getByRole("img", { name: "Style reference 1" }).waitFor();
    await expect.poll(() => dialog.getByRole("img", { name: "Style reference 1" }).evaluate((img: HTMLImageElement) => img.naturalWidth)).toBe(1536);
    await dialog.getByRole("button", { name: "Enhance 1" }).click();
    await expect.poll(() => dialog.getByRole("list", { name: "Screenshots" }).innerText()).toMatch(/Added as layer\n/);

    type Doc = { artboards: { revision: number; elements: { name: string; hidden?: boolean; assetId?: string; aiComposite?: { mode: string; sourceRevision: number } }[] }[] };
    const layer = await page.evaluate(() => (window.designerTest.document() as Doc).artboards[0]!.elements.find((e) => e.name === "AI Enhance"));
    expect(layer?.aiComposite).toMatchObject({ mode: "editable-text" });
    const request = await page.evaluate(() => window.designerTest.rows.log.find((c) => c.name === "ai/screenshots:startEnhance")!.args);
    expect(request).toMatchObject({
      projectId: "p1",
      target: { revision: layer!.aiComposite!.sourceRevision, width: 3840, height: 2160 },
      request: { userPrompt: expect.stringMatching(/^Deep near-black background/), blueprintId: "stored-1", textGuideId: "stored-2", styleReferenceIds: ["stored-3"], repositionDevices: false, textMode: "editable-text", size: expect.stringMatching(/^\d+x\d+$/) },
    });
    const applied = await page.evaluate(() => ({ asset: window.designerTest.rows.assets.get(((window.designerTest.document() as Doc).artboards[0]!.elements.find((e) => e.name === "AI Enhance"))!.assetId!)?.fileName, done: window.designerTest.rows.enhanceJobs[0]!.applied }));
    expect(applied).toEqual({ asset: "One-ai-enhanced.png", done: true });
    expect(uploads).toEqual(["image/png", "image/png", "image/png"]);

    // A change refines that result: the previous picture and every earlier round are sent.
    await dialog.getByPlaceholder("What should change? e.g. less bright background").fill("less bright background");
    await page.keyboard.press("Control+Enter");
    await expect.poll(() => dialog.getByRole("list", { name: "Screenshots" }).innerText()).toMatch(/Added as layer · 2 rounds/);
    const refined = await page.evaluate(() => window.designerTest.rows.log.filter((c) => c.name === "ai/screenshots:startEnhance")[1]!.args.request as Record<string, unknown>);
    expect(refined).toMatchObject({ userPrompt: "less bright background", previousImageId: "stored-4", styleReferenceIds: ["stored-5"], previousPrompt: expect.stringMatching(/^Deep near-black/) });
    expect(refined).not.toHaveProperty("blueprintId");
    const composites = await page.evaluate(() => (window.designerTest.document() as Doc).artboards[0]!.elements.filter((e) => e.name === "AI Enhance").map((e) => e.hidden));
    expect(composites).toEqual([true, false]);

    await dialog.getByRole("button", { name: "Preview" }).click();
    const preview = page.getByRole("dialog", { name: "Preview of One" });
    await page.keyboard.press("+");
    await preview.getByText("50%", { exact: true }).waitFor();
    expect(await preview.getByRole("listitem").allInnerTexts()).toEqual([expect.stringMatching(/^Prompt Deep near-black/), "Change less bright background"]);
    await page.keyboard.press("Escape");
    await expect.poll(() => preview.count()).toBe(0);
    await dialog.getByRole("button", { name: "Done" }).click();
    expect(errors).toEqual([]);
  });

  it("sends a 3D render's app screen cut to its visible part, and reports a run that fails after its dialog was closed", async () => {
    const { page, errors } = await openDesigner("?render");
    await page.route("https://assets.example/**", (route) => route.fulfill({ contentType: "image/png", body: PNG.sync.write(new PNG({ width: 16, height: 9 })) }));
    const uploads: Buffer[] = [];
    let held: ((status: number) => void) | null = null;
    let hold = false;
    await page.route("**/ai-upload", async (route) => {
      uploads.push(route.request().postDataBuffer()!);
      const status = hold ? await new Promise<number>((resolve) => (held = resolve)) : 200;
      await route.fulfill(status === 200 ? { json: { storageId: `stored-${uploads.length}` } } : { status });
    });
    await page.getByRole("button", { name: "Assets", exact: true }).click();
    const panel = page.getByRole("region", { name: "Assets" });
    await panel.getByText("Renders", { exact: true }).click();
    await panel.getByRole("button", { name: /^hero\.png/ }).click();
    // The render becomes a new screenshot, which is the one enhanced.
    await expect.poll(async () => (await elements(page, 2)).length).toBe(1);

    const enhance = async () => {
      await page.getByRole("button", { name: "AI", exact: true }).click();
      await page.getByRole("menuitem", { name: "Enhance screenshot" }).click();
      const dialog = page.getByRole("dialog", { name: "AI Enhance (1)" });
      await dialog.getByRole("combobox", { name: "Presets" }).click();
      await page.getByRole("option", { name: "Premium dark" }).click();
      await dialog.getByRole("button", { name: "Enhance 1" }).click();
      return dialog;
    };
    const dialog = await enhance();
    await expect.poll(() => dialog.getByRole("list", { name: "Screenshots" }).innerText()).toMatch(/Added as layer/);
    // Blueprint, text guide, then the overlay's visible block alone.
    expect(uploads).toHaveLength(3);
    const screen = PNG.sync.read(uploads[2]!);
    expect([screen.width, screen.height, ...screen.data.subarray(0, 4)]).toEqual([20, 30, 0x25, 0x63, 0xeb, 255]);
    await dialog.getByRole("button", { name: "Done" }).click();

    hold = true;
    const again = await enhance();
    await expect.poll(() => held !== null).toBe(true);
    await again.getByRole("contentinfo").getByRole("button", { name: "Close" }).click();
    await expect.poll(() => again.count()).toBe(0);
    held!(500);
    await expect.poll(() => page.getByRole("alert").filter({ hasText: "Could not upload the image for AI" }).count()).toBe(1);
    // The refused upload itself is the only failure.
    expect(errors.filter((e) => !e.includes("status of 500") && !e.includes("/ai-upload"))).toEqual([]);
  });

  it("adds an AI Enhance result that finished while the designer was closed", async () => {
    const { page, errors } = await openDesigner();
    // The stored result is drawn from the library's address.
    const stored = PNG.sync.write(new PNG({ width: 16, height: 9 }));
    await page.route("https://assets.example/**", (route) => route.fulfill({ contentType: "image/png", body: stored }));
    await page.evaluate(() => window.designerTest.finishEnhance(0));
    type Doc = { artboards: { elements: { name: string; assetId?: string; aiComposite?: { mode: string } }[] }[] };
    await expect.poll(() => page.evaluate(() => (window.designerTest.document() as Doc).artboards[0]!.elements.map((e) => e.name))).toEqual(["AI Enhance"]);
    const applied = await page.evaluate(() => {
      const layer = (window.designerTest.document() as Doc).artboards[0]!.elements[0]!;
      const asset = window.designerTest.rows.assets.get(layer.assetId!)!;
      return { mode: layer.aiComposite?.mode, fileName: asset.fileName, width: asset.width, done: window.designerTest.rows.enhanceJobs[0]!.applied };
    });
    expect(applied).toEqual({ mode: "editable-text", fileName: "One-ai-enhanced.png", width: 3840, done: true });
    expect(errors).toEqual([]);
  });
});
