import { describe, expect, it } from "vitest";
import { join } from "node:path";
import type { Page } from "playwright-core";
import { expectAccessible } from "./a11y";
import { collectErrors, resultsDir, startBrowser } from "./browser";
import { clearStorageOnce, expectFocusOn, expectNoSidewaysScroll, press, tabThroughAll, tabTo, zoomTo200 } from "./keyboard";

const session = startBrowser({ width: 1440, height: 900 });

async function open(path: string, zoom = false): Promise<{ page: Page; errors: string[] }> {
  const page = await session.newPage();
  if (zoom) await zoomTo200(page);
  await page.route((url) => url.hostname !== "127.0.0.1", (route) => route.fulfill({ status: 204, body: "" }));
  const errors = collectErrors(page, "failed-requests");
  await page.goto(`${session.address()}${path}`);
  return { page, errors };
}

const shot = (page: Page, name: string) => page.screenshot({ path: join(resultsDir, `project-${name}.png`) });

describe("project views", () => {
  it("walks the new-project wizard and shows General in demonstration mode", async () => {
    const { page, errors } = await open("/");
    await page.getByRole("button", { name: "Continue with Google" }).click();
    await page.getByRole("heading", { name: "Projects" }).waitFor();
    await page.getByRole("button", { name: "New project" }).first().click();
    const dialog = page.getByRole("dialog");
    await dialog.getByPlaceholder("App name").fill("Moon Journal");
    await shot(page, "wizard-app");
    await expectAccessible(page, "the wizard's App step");
    await dialog.getByRole("button", { name: "Continue" }).click();
    await dialog.getByPlaceholder("What does the app do, and who is it for?").fill("A calm journal for night owls who want to write before bed.");
    await shot(page, "wizard-brief");
    await dialog.getByRole("button", { name: "Continue" }).click();
    await dialog.getByRole("group", { name: "Google Play" }).waitFor();
    await shot(page, "wizard-stores");
    await expectAccessible(page, "the wizard's Stores step");
    await dialog.getByRole("button", { name: "Create project" }).click();
    await page.getByRole("navigation", { name: "Project sections" }).waitFor();
    await page.getByRole("navigation", { name: "Project sections" }).getByRole("button", { name: "General" }).click();
    await page.getByRole("heading", { name: "General" }).waitFor();
    expect(await page.getByLabel("Name").inputValue()).toBe("Moon Journal");
    await shot(page, "general");
    await expectAccessible(page, "General");
    expect(errors).toEqual([]);
    await page.close();
  });

  it("shows the splash preview on four devices, light and dark, and the install confirmation", async () => {
    const { page, errors } = await open("/tests/pages/project.html?view=splash");
    const preview = page.getByTestId("splash-preview");
    await preview.waitFor();
    expect(await preview.locator("figcaption").allTextContents()).toEqual(["iPhone", "iPad", "Android", "Android tablet"]);
    expect(await preview.locator(".pj-splash-screen").first().evaluate((el) => getComputedStyle(el).backgroundColor)).toBe("rgb(15, 118, 110)");
    await shot(page, "splash-light");
    await page.getByRole("switch", { name: "Dark mode" }).click();
    await page.getByRole("radio", { name: "Dark" }).waitFor();
    expect(await preview.locator(".pj-splash-screen").first().evaluate((el) => getComputedStyle(el).backgroundColor)).toBe("rgb(0, 0, 0)");
    await shot(page, "splash-dark");
    await expectAccessible(page, "the splash editor");
    await page.getByRole("button", { name: "Install" }).click();
    const dialog = page.getByRole("dialog", { name: "Install into Flutter app" });
    await dialog.getByText("Add flutter_native_splash to dev_dependencies first.").waitFor();
    expect(await dialog.locator("code").allTextContents()).toEqual(["flutter_native_splash.yaml", "assets/splash"]);
    await shot(page, "splash-install");
    await expectAccessible(page, "the install confirmation");
    // Cancelling and confirming hand the focus back to the Install button, never to the page body.
    const install = page.getByRole("button", { name: "Install" });
    await dialog.getByRole("button", { name: "Cancel" }).click();
    await expect.poll(() => install.evaluate((el) => el === document.activeElement)).toBe(true);
    await install.click();
    await dialog.getByRole("button", { name: "Install" }).click();
    const done = page.getByRole("dialog", { name: "Installed" });
    await done.getByRole("button", { name: "Done" }).click();
    await expect.poll(() => install.evaluate((el) => el === document.activeElement)).toBe(true);
    expect(errors).toEqual([]);
    await page.close();
  });

  it("designs a custom splash in the designer: start values, the tablet copy, deletion and Undo", async () => {
    const { page, errors } = await open("/tests/pages/project.html?view=splash");
    await page.getByTestId("splash-preview").waitFor();
    await page.getByText("Custom", { exact: true }).click();
    const toolbar = page.getByRole("toolbar", { name: "Designer" });
    await toolbar.getByRole("button", { name: "Install" }).waitFor();
    await page.getByRole("button", { name: "Text", exact: true }).waitFor();
    type Doc = { target: string; artboards: { background: { color?: string }; elements: { type: string; linkId?: string; runs?: { text: string; fill: { color?: string } }[] }[] }[] };
    const doc = () => page.evaluate(() => window.projectTest.document() as Doc | null);
    const first = (await doc())!;
    // The app's current splash colour, the contrast text colour and the project name.
    expect(first.target).toBe("splash-phone");
    expect(first.artboards[0]!.background.color).toBe("#0f766e");
    const name = first.artboards[0]!.elements.find((e) => e.type === "richText")!;
    expect(name.runs![0]).toMatchObject({ text: "Habit Garden", fill: { color: "#ffffff" } });
    expect(await page.evaluate(() => window.projectTest.calls.filter((c) => c.name === "designs:create").map((c) => c.args.name))).toEqual(["Habit Garden · Splash"]);
    const device = toolbar.getByRole("combobox", { name: "Device" });
    await shot(page, "splash-custom");
    await expectAccessible(page, "the custom splash designer");

    await device.click();
    expect(await page.getByRole("option").allTextContents()).toEqual(["Phone", "Tablet"]);
    await page.getByRole("option", { name: "Tablet" }).click();
    await page.getByRole("heading", { name: "No tablet splash yet" }).waitFor();
    await page.getByRole("button", { name: "Start new" }).waitFor();
    await page.getByRole("button", { name: "Use Phone design" }).click();
    await expect.poll(async () => (await doc())?.target).toBe("splash-tablet");
    const copied = (await doc())!.artboards[0]!.elements.find((e) => e.type === "richText")!;
    expect(copied.runs![0]!.text).toBe("Habit Garden");
    expect(copied.linkId).toBeTruthy();

    await toolbar.getByRole("button", { name: "More editor actions" }).click();
    await page.getByRole("menuitem", { name: "Delete whole design" }).click();
    const question = page.getByRole("dialog", { name: "Delete the tablet splash design?" });
    await question.getByText("You can start a new one any time.").waitFor();
    await question.getByRole("button", { name: "Delete" }).click();
    await page.getByRole("heading", { name: "No tablet splash yet" }).waitFor();
    const toast = page.locator(".tv-toast-stack");
    await toast.getByText("Design deleted").waitFor();
    await toast.getByRole("button", { name: "Undo" }).click();
    await expect.poll(async () => (await doc())?.target).toBe("splash-tablet");
    await page.getByRole("button", { name: "Text", exact: true }).waitFor();
    expect(errors).toEqual([]);
    await page.close();
  });

  it("offers the current App Store screenshots in the wizard's Screenshots step", async () => {
    const { page, errors } = await open("/tests/pages/project.html?view=wizard");
    const dialog = page.getByRole("dialog");
    await dialog.getByPlaceholder("App name").fill("Habit Garden");
    await dialog.getByRole("button", { name: "Continue" }).click();
    await dialog.getByRole("button", { name: "Skip" }).click();
    await dialog.getByRole("switch", { name: "App Store Connect" }).click();
    await page.waitForFunction(() => !document.querySelector("[role=dialog] .tv-dialog-footer button:last-child")?.hasAttribute("disabled"));
    await dialog.getByRole("button", { name: "Continue" }).click();
    await dialog.getByText("Use current store screenshots").click();
    await dialog.getByText("3 from version 1.3").waitFor();
    await dialog.getByText("iPhone Dynamic Island (large): 3").waitFor();
    await shot(page, "wizard-screenshots");
    await expectAccessible(page, "the wizard's Screenshots step");
    expect(errors).toEqual([]);
    await page.close();
  });

  it("shows the Logo section with a round of ideas", async () => {
    const { page, errors } = await open("/tests/pages/project.html?view=logo");
    await page.getByRole("button", { name: "Idea 1", exact: true }).waitFor();
    await page.getByRole("button", { name: "Use as app icon" }).waitFor();
    expect(await page.locator(".pj-logo-main .pj-tile").count()).toBe(4);
    // Each tile has a name of its own, so a screen reader tells them apart.
    for (const name of ["Idea 1", "Idea 2", "Idea 3", "Idea 4"]) expect(await page.getByRole("button", { name, exact: true }).count()).toBe(1);
    await shot(page, "logo-ideas");
    await expectAccessible(page, "the Logo section");
    expect(errors).toEqual([]);
    await page.close();
  });
});

describe("the project views with the keyboard alone", () => {
  for (const zoom of [false, true]) {
    const at = zoom ? " at 640 × 400 and 200 % zoom" : "";
    it(`opens the Logo menu under its button and uses an idea as the app icon${at}`, async () => {
      const { page, errors } = await open("/tests/pages/project.html?view=logo", zoom);
      await page.getByRole("button", { name: "Idea 1", exact: true }).waitFor();
      const more = page.getByRole("region", { name: "App icon" }).getByRole("button", { name: "More" });
      await page.getByRole("radio", { name: "App icon" }).focus();
      await tabTo(page, "More");
      await page.keyboard.press("Enter");
      const menu = page.getByRole("menu");
      await expectFocusOn(page, menu.getByRole("menuitem").first(), "the menu's first item");
      // Opened from the keyboard, the menu stands under its button, not in the window's corner.
      const [button, list] = [(await more.boundingBox())!, (await menu.boundingBox())!];
      expect(Math.abs(list.x - button.x)).toBeLessThan(2);
      expect(list.y).toBeGreaterThanOrEqual(button.y + button.height);
      await press(page, "Escape", "More");

      await tabTo(page, "Idea 2");
      await page.keyboard.press("Enter");
      await expect.poll(() => page.getByRole("button", { name: "Idea 2", exact: true }).getAttribute("aria-pressed")).toBe("true");
      const use = page.getByRole("button", { name: "Use as app icon" });
      await tabTo(page, "Use as app icon");
      await page.keyboard.press("Enter");
      await expect.poll(() => page.evaluate(() => window.projectTest.calls.some((c) => c.name === "assets:register"))).toBe(true);
      await expectFocusOn(page, use, "Use as app icon once used");
      if (zoom) {
        await page.screenshot({ path: join(resultsDir, "project-keys-logo-zoom.png") });
        await expectNoSidewaysScroll(page, "the Logo section");
        await page.getByRole("radio", { name: "App icon" }).focus();
        // The idea tiles stand nearly as high as the window, and the browser scrolls a focused tile
        // into view only until part of it shows: a strip of the first row stays below the window.
        const controls = await tabThroughAll(page, "body", { inWindow: "centre" });
        for (const name of ["Change", "More", "Prompt", "Generate", "Idea 1", "Idea 4", "Use as app icon"]) expect(controls).toContain(name);
      }
      expect(errors).toEqual([]);
      await page.close();
    });

    it(`switches the splash from Native to Custom and back and installs it${at}, the focus never on the page body`, async () => {
      const { page, errors } = await open("/tests/pages/project.html?view=splash", zoom);
      await page.getByTestId("splash-preview").waitFor();
      await page.getByRole("radio", { name: "Native" }).focus();
      // The designer replaces the whole view: its own "Custom" radio has the focus.
      await press(page, "ArrowRight", "Custom");
      await page.getByRole("toolbar", { name: "Designer" }).getByRole("button", { name: "Install" }).waitFor();
      await expectFocusOn(page, page.getByRole("toolbar", { name: "Designer" }).getByRole("radio", { name: "Custom" }), "the designer's Custom radio");
      await press(page, "ArrowLeft", "Native");
      await page.getByTestId("splash-preview").waitFor();
      await expectFocusOn(page, page.getByRole("radio", { name: "Native" }), "the Native radio back in the splash editor");

      const install = page.getByRole("button", { name: "Install" });
      await tabTo(page, "Install");
      await page.keyboard.press("Enter");
      const dialog = page.getByRole("dialog", { name: "Install into Flutter app" });
      await dialog.getByText("Add flutter_native_splash to dev_dependencies first.").waitFor();
      await expectFocusOn(page, dialog, "the install confirmation");
      if (zoom) expect(await tabThroughAll(page, "[role=dialog]")).toContain("Install");
      await press(page, "Escape", "Install");
      await page.keyboard.press("Enter");
      await dialog.getByText("Add flutter_native_splash to dev_dependencies first.").waitFor();
      await tabTo(page, "Install");
      await page.keyboard.press("Enter");
      const done = page.getByRole("dialog", { name: "Installed" });
      await done.waitFor();
      await tabTo(page, "Done");
      await page.keyboard.press("Enter");
      await expectFocusOn(page, install, "Install after the installation");
      if (zoom) {
        await page.screenshot({ path: join(resultsDir, "project-keys-splash-zoom.png") });
        await expectNoSidewaysScroll(page, "the splash editor");
        await page.getByRole("radio", { name: "Native" }).focus();
        const controls = await tabThroughAll(page, "body");
        for (const name of ["Install", "More", "Logo", "Rounded corners"]) expect(controls).toContain(name);
      }
      expect(errors).toEqual([]);
      await page.close();
    });
  }

  it("lets every control of General and of the new-project wizard be reached and seen at 640 × 400 and 200 % zoom", async () => {
    const { page, errors } = await open("/tests/pages/project.html?view=wizard", true);
    const dialog = page.getByRole("dialog");
    await dialog.getByPlaceholder("App name").fill("Moon Journal");
    for (const step of ["App", "Brief", "Stores"]) {
      await expectNoSidewaysScroll(page, `the wizard's ${step} step`);
      const controls = await tabThroughAll(page, "[role=dialog]");
      expect(controls).toContain("Close");
      await page.screenshot({ path: join(resultsDir, `project-keys-wizard-${step.toLowerCase()}-zoom.png`) });
      if (step === "Brief") await dialog.getByRole("button", { name: "Skip" }).click();
      else if (step === "App") await dialog.getByRole("button", { name: "Continue" }).click();
    }
    await page.close();

    const general = await session.newPage();
    await zoomTo200(general);
    await general.route((url) => url.hostname !== "127.0.0.1", (route) => route.fulfill({ status: 204, body: "" }));
    await general.addInitScript(clearStorageOnce);
    const generalErrors = collectErrors(general, "failed-requests");
    await general.goto(`${session.address()}/`);
    await general.getByRole("button", { name: "Continue with Google" }).click();
    await general.locator(".fr-grid").getByText("Habit Garden").click();
    await general.getByRole("navigation", { name: "Project sections" }).getByRole("button", { name: "General" }).click();
    await general.getByRole("heading", { name: "General" }).waitFor();
    await general.screenshot({ path: join(resultsDir, "project-keys-general-zoom.png") });
    await expectNoSidewaysScroll(general, "General");
    await general.getByRole("heading", { name: "Habit Garden", level: 1 }).focus();
    const controls = await tabThroughAll(general, ".fr-project-content");
    for (const name of ["Name", "Unlink folder", "Android phone"]) expect(controls).toContain(name);
    expect([...errors, ...generalErrors]).toEqual([]);
    await general.close();
  });
});
