// The design as a whole in the designer: copying from another device or design, styles and their
// previews, devices and media types, header variants, the toolbar, store previews, and the
// feature graphic and installer designs.
import { describe, expect, it } from "vitest";
import { collectErrors } from "./browser";
import { elements, startDesigner } from "./designerPage";
import { scaled } from "./timeScale";

const { session, openDesigner, openWithLibraryPicture } = startDesigner();

describe("designer", () => {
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
});
