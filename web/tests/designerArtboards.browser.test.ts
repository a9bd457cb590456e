// The designer's artboards: saving before quitting, Fit all across many, the active artboard and
// its background, the headers' rename, skip and batch checks, and exporting the checked ones.
import { PNG } from "pngjs";
import { describe, expect, it } from "vitest";
import { type Box, elements, screenPoint, settledView, startDesigner } from "./designerPage";

const { openDesigner, openWithText, openWithLibraryPicture } = startDesigner();

describe("designer", () => {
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
});
