import { describe, expect, it } from "vitest";
import { join } from "node:path";
import type { Page } from "playwright-core";
import { expectAccessible } from "./a11y";
import { collectErrors, resultsDir, startBrowser } from "./browser";

const session = startBrowser({ width: 1440, height: 900 });

async function open(path: string): Promise<{ page: Page; errors: string[] }> {
  const page = await session.newPage();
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
