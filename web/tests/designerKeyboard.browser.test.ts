import { describe, expect, it } from "vitest";
import { join } from "node:path";
import type { Page } from "playwright-core";
import { expectAccessible } from "./a11y";
import { collectErrors, resultsDir, startBrowser } from "./browser";
import { openStoreMedia } from "./demoApp";
import { expectFocusOn, expectFocusWithin, expectNoSidewaysScroll, focusedName, press, tabThroughAll, tabTo, zoomTo200 } from "./keyboard";
import { scaled } from "./timeScale";

// The designer of the demonstration mode's store media section, used with the keyboard alone: adding
// elements, choosing and reordering their layers, deleting, exporting, and its menus and dialogs;
// then the same at 200 % zoom.

const session = startBrowser({ width: 1480, height: 960 });

/** The sample project's store media section with its screenshots open; earlier pages' storage is cleared first. */
async function openDesigner(page: Page) {
  await openStoreMedia(page, session.address());
  // The view fits itself once the fonts are in.
  await page.evaluate(() => document.fonts.ready.then(() => true));
}

const layerList = (page: Page) => page.getByRole("list", { name: "Layers" });
/** The layer names from top to bottom. */
const layerNames = (page: Page) => layerList(page).locator("[data-layer-control=name]").allTextContents();

describe("the designer with the keyboard alone", () => {
  it("adds a text and a shape, chooses, reorders and deletes layers, and exports, the focus never on the page", async () => {
    const page = await session.newPage();
    const errors = collectErrors(page, "failed-requests");
    const downloads: string[] = [];
    page.on("download", (d) => downloads.push(d.suggestedFilename()));
    await openDesigner(page);
    await page.getByRole("combobox", { name: "Media type" }).focus();

    // Text: typing starts at once; Escape ends it and the canvas holds the focus.
    await tabTo(page, "Text");
    await page.keyboard.press("Enter");
    await page.waitForFunction(() => document.activeElement?.getAttribute("data-fabric") === "textarea");
    // The text area typed into is named, and the page with it passes.
    expect(await focusedName(page)).toBe("Text on the canvas");
    await expectAccessible(page, "the designer while typing on the canvas");
    await page.keyboard.press("Escape");
    await expectFocusOn(page, page.getByRole("group", { name: "Canvas" }), "the canvas after typing");
    // A nudge from the keyboard says where the text now stands.
    const spoken = () => page.evaluate(() => document.querySelector("[data-announcer]")?.textContent ?? "");
    await page.keyboard.press("Shift+ArrowRight");
    await expect.poll(spoken).toMatch(/^New text at X \d+, Y \d+$/);
    const [x, y] = (await spoken()).match(/\d+/g)!.map(Number);
    await page.keyboard.press("ArrowDown");
    await expect.poll(spoken).toBe(`New text at X ${x}, Y ${y! + 1}`);

    // Shape: a menu of its own, walked with the arrows, Home and End; Escape goes back to its button.
    await tabTo(page, "Shape", { key: "Shift+Tab" });
    await page.keyboard.press("Enter");
    const shapes = page.getByRole("menu", { name: "Shapes" });
    const firstShape = (await shapes.getByRole("menuitem").first().textContent())!;
    const lastShape = (await shapes.getByRole("menuitem").last().textContent())!;
    await expectFocusOn(page, shapes.getByRole("menuitem").first(), "the first shape");
    await press(page, "End", lastShape);
    await press(page, "ArrowDown", firstShape);
    await press(page, "ArrowUp", lastShape);
    await press(page, "Home", firstShape);
    await press(page, "Escape", "Shape");
    await page.keyboard.press("Enter");
    await page.keyboard.press("Enter");
    await expectFocusOn(page, page.getByRole("button", { name: "Shape", exact: true }), "Shape after choosing one");

    // Layers: the newest is on top; Alt+Down moves it, and the focus stays on its grip.
    await tabTo(page, "Layers");
    await page.keyboard.press("Enter");
    await expect.poll(() => layerNames(page).then((n) => n.slice(0, 2))).toEqual([firstShape, "New text"]);
    // Each row's controls carry the row's name.
    for (const name of ["Hide New text", "Lock New text", "Delete New text", `Hide ${firstShape}`]) {
      expect(await layerList(page).getByRole("button", { name, exact: true }).count(), name).toBe(1);
    }
    const before = await layerNames(page);
    await tabTo(page, `Reorder ${firstShape}`);
    await page.keyboard.press("Alt+ArrowDown");
    await expect.poll(() => layerNames(page)).toEqual([before[1], firstShape, ...before.slice(2)]);
    await expectFocusOn(page, page.getByRole("button", { name: `Reorder ${firstShape}` }), "the moved layer's grip");
    await page.getByText(`${firstShape} moved to position 2 of ${before.length}`).waitFor({ state: "attached" });
    // The grip's own arrows move it too; Undo puts it back.
    await page.keyboard.press("ArrowUp");
    await expect.poll(() => layerNames(page)).toEqual(before);
    await expectFocusOn(page, page.getByRole("button", { name: `Reorder ${firstShape}` }), "the grip moved back");

    // Choosing a layer by Enter selects its element; the inspector shows it.
    await press(page, "Tab", firstShape);
    await page.keyboard.press("Enter");
    await expect.poll(() => layerList(page).getByRole("button", { name: firstShape, exact: true }).getAttribute("aria-pressed")).toBe("true");
    await page.getByRole("complementary", { name: "Inspector" }).getByText(firstShape).first().waitFor();

    // Deleting a layer hands the focus to the same button of the row that took its place.
    await tabTo(page, `Delete ${firstShape}`, { limit: 4 });
    await page.keyboard.press("Enter");
    await expect.poll(() => layerNames(page)).toEqual(before.slice(1));
    await expectFocusOn(page, layerList(page).getByRole("listitem").first().getByRole("button", { name: /^Delete / }), "the next layer's Delete");

    // Export: the output menu, then the files; the focus comes back to Export once it is done.
    await tabTo(page, "Export", { key: "Shift+Tab" });
    await page.keyboard.press("Enter");
    const output = page.getByRole("menu", { name: "Export" });
    await expectFocusOn(page, output.getByRole("menuitem", { name: /^Download files \((PNG|JPG)\)$/ }), "the output menu's first entry");
    await expectAccessible(page, "the designer's output menu");
    await press(page, "Escape", "Export");
    await page.keyboard.press("Enter");
    await page.keyboard.press("Enter");
    await page.getByText(/^Exported 5 screenshots/).waitFor({ timeout: scaled(60_000) });
    await expectFocusOn(page, page.getByRole("button", { name: "Export", exact: true }), "Export after exporting");
    await expect.poll(() => downloads.length).toBe(5);

    await page.screenshot({ path: join(resultsDir, "designer-keyboard-walk.png") });
    expect(errors).toEqual([]);
    await page.close();
  }, scaled(180_000));

  it("opens and closes its menus and dialogs with the keys, every one without a violation, deletes the design and undoes it", async () => {
    const page = await session.newPage();
    const errors = collectErrors(page, "failed-requests");
    await openDesigner(page);
    const more = page.getByRole("button", { name: "More editor actions" });
    const ai = page.getByRole("button", { name: "AI", exact: true });

    // AI: "Write texts" and "Enhance screenshot"; each dialog gives the focus back to the AI button.
    for (const [entry, title] of [
      ["Write texts", "Generate copy"],
      ["Enhance screenshot", "AI Enhance (1)"],
    ] as const) {
      await ai.focus();
      await page.keyboard.press("Enter");
      await expectAccessible(page, "the AI menu");
      await tabTo(page, entry, { key: "ArrowDown", limit: 6 });
      await page.keyboard.press("Enter");
      const dialog = page.getByRole("dialog", { name: title });
      await expectFocusWithin(page, dialog, `the ${entry} dialog`);
      await expectAccessible(page, `the ${entry} dialog`);
      await page.screenshot({ path: join(resultsDir, `designer-${entry.toLowerCase().replaceAll(" ", "-")}-dialog.png`) });
      await page.keyboard.press("Escape");
      await dialog.waitFor({ state: "detached" });
      await expectFocusOn(page, ai, `the AI button after ${entry}`);
    }

    // Add device, from the device choice's last entry.
    const device = page.getByRole("combobox", { name: "Device" });
    await device.focus();
    await page.keyboard.press("Enter");
    await page.keyboard.press("End");
    await page.keyboard.press("Enter");
    const addDevice = page.getByRole("dialog", { name: "Add device" });
    await expectFocusWithin(page, addDevice, "the Add device dialog");
    await expectAccessible(page, "the Add device dialog");
    await page.keyboard.press("Escape");
    await addDevice.waitFor({ state: "detached" });
    await expectFocusOn(page, device, "the device choice after Add device");

    // Delete the design: cancelled, then confirmed; the toast's Undo brings it back.
    const openDelete = async () => {
      await more.focus();
      await page.keyboard.press("Enter");
      await page.keyboard.press("End");
      expect(await focusedName(page)).toMatch(/^Delete .* design$/);
      await page.keyboard.press("Enter");
      const dialog = page.getByRole("dialog", { name: /^Delete .* screenshots\?$/ });
      await expectFocusWithin(page, dialog, "the delete dialog");
      return dialog;
    };
    await openDelete();
    await expectAccessible(page, "the Delete design dialog");
    await tabTo(page, "Cancel", { limit: 4 });
    await page.keyboard.press("Enter");
    await expectFocusOn(page, more, "More editor actions after cancelling the deletion");
    const dialog = await openDelete();
    await tabTo(page, "Delete", { limit: 4 });
    await page.keyboard.press("Enter");
    await dialog.waitFor({ state: "detached" });
    await page.getByText("Design deleted").waitFor();
    await expectFocusOn(page, more, "More editor actions after deleting the design");
    await expectAccessible(page, "the designer after deleting its design");
    await tabTo(page, "Undo");
    await page.keyboard.press("Enter");
    await page.getByRole("button", { name: "Add screenshot" }).waitFor();
    await expect.poll(() => page.getByText("Design deleted").count()).toBe(0);
    await expectFocusOn(page, more, "More editor actions after Undo");

    expect(errors).toEqual([]);
    await page.close();
  }, scaled(180_000));
});

describe("the designer's side panels", () => {
  for (const width of [1480, 1280]) {
    it(`hide no focused control at ${width} px, the Assets or the Layers panel open`, async () => {
      const page = await session.newPage();
      const errors = collectErrors(page, "failed-requests");
      await page.setViewportSize({ width, height: 960 });
      await openDesigner(page);
      for (const panel of ["Assets", "Layers"]) {
        const toggle = page.getByRole("button", { name: panel, exact: true });
        await toggle.focus();
        await page.keyboard.press("Enter");
        await expect.poll(() => toggle.getAttribute("aria-pressed")).toBe("true");
        // Every artboard header, the zoom bar and the inspector are reached and on top.
        const stops = await tabThroughAll(page, ".editor-workspace");
        for (const name of ["More", "Zoom out", "Fit all", "Copy background"]) expect(stops, panel).toContain(name);
        // A plate too narrow for its skip toggle leaves skipping to its "More" menu.
        if (width === 1480) expect(stops, panel).toContain("Skip screenshot 1 when publishing");
        await page.screenshot({ path: join(resultsDir, `designer-${panel.toLowerCase()}-${width}.png`) });
      }
      expect(errors).toEqual([]);
      await page.close();
    }, scaled(120_000));
  }
});

describe("the designer at 200 % zoom (640 × 400)", () => {
  it("adds, reorders and exports with every focused control in sight, and never scrolls sideways", async () => {
    const page = await session.newPage();
    const errors = collectErrors(page, "failed-requests");
    await zoomTo200(page);
    await openDesigner(page);
    await page.screenshot({ path: join(resultsDir, "designer-zoom-200.png") });
    await expectNoSidewaysScroll(page, "the designer");

    await page.getByRole("combobox", { name: "Media type" }).focus();
    const stops = await tabThroughAll(page, ".editor-workspace");
    for (const name of ["Export", "More editor actions", "Text", "Shape", "Layers", "Add screenshot", "Zoom in", "Fit all"]) expect(stops).toContain(name);

    // The main task: add a text, reorder its layer, export.
    await page.getByRole("button", { name: "Text", exact: true }).focus();
    await page.keyboard.press("Enter");
    await page.waitForFunction(() => document.activeElement?.getAttribute("data-fabric") === "textarea");
    await page.keyboard.press("Escape");
    await tabTo(page, "Layers", { key: "Shift+Tab", placed: true });
    await page.keyboard.press("Enter");
    await tabTo(page, "Reorder New text", { placed: true });
    const before = await layerNames(page);
    await page.keyboard.press("Alt+ArrowDown");
    await expect.poll(() => layerNames(page)).toEqual([before[1], "New text", ...before.slice(2)]);
    await page.screenshot({ path: join(resultsDir, "designer-zoom-200-layers.png") });
    // Every control with the layers panel open, the panel's own included, is in sight.
    const withLayers = await tabThroughAll(page, ".editor-workspace");
    expect(withLayers).toContain("Reorder New text");
    await expectNoSidewaysScroll(page, "the designer with its layers");

    await page.getByRole("button", { name: "Assets", exact: true }).focus();
    await page.keyboard.press("Enter");
    await page.getByRole("region", { name: "Assets" }).getByRole("button", { name: "Close" }).waitFor();
    const withAssets = await tabThroughAll(page, ".editor-workspace");
    expect(withAssets).toContain("Clean up");
    await expectNoSidewaysScroll(page, "the designer with its assets");
    await page.screenshot({ path: join(resultsDir, "designer-zoom-200-assets.png") });

    await tabTo(page, "Export", { key: "Shift+Tab", placed: true });
    await page.keyboard.press("Enter");
    await page.keyboard.press("Enter");
    await page.getByText(/^Exported 5 screenshots/).waitFor({ timeout: scaled(60_000) });
    await expectFocusOn(page, page.getByRole("button", { name: "Export", exact: true }), "Export after exporting");
    await expectAccessible(page, "the designer at 200 % zoom");
    expect(errors).toEqual([]);
    await page.close();
  }, scaled(180_000));

  it("keeps the Design deleted toast off every control that takes the focus", async () => {
    const page = await session.newPage();
    const errors = collectErrors(page, "failed-requests");
    await zoomTo200(page);
    await openDesigner(page);
    // The inspector's background fields (a gradient's stops and angle) lie at the window's foot, where the toast stands.
    await page.getByRole("button", { name: "More editor actions" }).click();
    await page.keyboard.press("End");
    await page.keyboard.press("Enter");
    await page.getByRole("dialog", { name: /^Delete .* screenshots\?$/ }).getByRole("button", { name: "Delete", exact: true }).click();
    const stack = page.locator(".tv-toast-stack");
    await stack.getByText("Design deleted").waitFor();
    await page.getByRole("button", { name: "Undo" }).waitFor();
    // Each control in turn takes the focus; the stack then stands clear of it, or steps aside.
    const covered = await page.evaluate(async () => {
      const frame = () => new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r)));
      const stack = document.querySelector<HTMLElement>(".tv-toast-stack")!;
      const found: string[] = [];
      const controls = Array.from(document.querySelectorAll<HTMLElement>("button, input, [role=combobox], [tabindex='0']")).filter((el) => {
        const r = el.getBoundingClientRect();
        return r.width > 0 && r.height > 0 && !stack.contains(el) && r.width * r.height < (innerWidth * innerHeight) / 4;
      });
      for (const el of controls) {
        el.focus({ preventScroll: false });
        if (document.activeElement !== el) continue;
        await frame();
        const a = el.getBoundingClientRect();
        const b = stack.getBoundingClientRect();
        const shown = getComputedStyle(stack).visibility !== "hidden" && b.height > 0;
        if (shown && a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom) found.push(el.getAttribute("aria-label") ?? el.textContent ?? el.tagName);
      }
      return { found, checked: controls.length };
    });
    expect(covered.checked).toBeGreaterThan(20);
    expect(covered.found).toEqual([]);
    await stack.getByText("Design deleted").waitFor();
    await page.screenshot({ path: join(resultsDir, "designer-zoom-200-toast.png") });
    expect(errors).toEqual([]);
    await page.close();
  }, scaled(120_000));
});
