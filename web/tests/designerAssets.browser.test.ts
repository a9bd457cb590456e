// The designer's assets panel: library pictures by click and drag, clean-up, failed asset uses,
// store images, missing files, editing a picture with AI and the project's logo.
import { PNG } from "pngjs";
import { describe, expect, it } from "vitest";
import { expectAccessible } from "./a11y";
import { collectErrors } from "./browser";
import { type Box, elements, screenPoint, settledView, startDesigner } from "./designerPage";

const { session, openDesigner } = startDesigner();

describe("designer", () => {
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
});
