// AI in the designer: written texts and their languages, the feature graphic designed with AI,
// and AI Enhance of screenshots and 3D renders, also when it finished while the designer was closed.
import { PNG } from "pngjs";
import { describe, expect, it } from "vitest";
import { collectErrors } from "./browser";
import { type Box, elements, settledView, startDesigner } from "./designerPage";

const { session, openDesigner } = startDesigner();

describe("designer", () => {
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
