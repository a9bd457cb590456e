import { describe, expect, it } from "vitest";
import type { Page } from "playwright-core";
import { collectErrors, startBrowser } from "./browser";
import { scaled } from "./timeScale";
import { openAppStorePublish, openDemoApp, openStoreMedia, openTrailNotesStores, saveAppStoreKey, saveGooglePlayKey } from "./demoApp";
import { endTyping, startDesigner } from "./designerPage";
import { buttonNames, likeNamedButtons } from "./likeNames";

// Within one view every button has a name of its own, saying what it acts on: a text's "Align
// left" and the element's, the screen's "Duplicate" and the element's, each device group's "All".
// And while a dialog is open, the page behind it is out of the accessibility tree: its buttons no
// longer double the dialog's.

const session = startBrowser({ width: 1480, height: 960 });
const designer = startDesigner(session);

/** Checked softly: a failure names every view that has like-named buttons, not just the first. */
async function expectNoLikeNames(page: Page, view: string) {
  expect.soft(await likeNamedButtons(page), view).toEqual([]);
}

describe("like-named buttons", () => {
  it("are gone from the designer: a text's inspector, a device with its layer and a video's scenes", async () => {
    const page = await session.newPage();
    const errors = collectErrors(page, "failed-requests");
    await openStoreMedia(page, session.address());
    await page.getByRole("button", { name: "Text", exact: true }).click();
    await endTyping(page);
    const inspector = page.locator("aside[aria-label=Inspector]");
    await inspector.getByText("Type", { exact: true }).waitFor();
    await expectNoLikeNames(page, "the designer with a text chosen");
    expect.soft(await buttonNames(page, "aside[aria-label=Inspector]")).toEqual(expect.arrayContaining(["Duplicate element", "Align left text", "Align left element"]));

    await page.getByRole("button", { name: "Device", exact: true }).click();
    await page.getByRole("button", { name: "Layers", exact: true }).click();
    await inspector.getByText("Frame", { exact: true }).waitFor();
    await page.getByRole("list", { name: "Layers" }).waitFor();
    await expectNoLikeNames(page, "the designer with a device chosen and the layers open");

    await page.getByRole("combobox", { name: "Media type" }).click();
    await page.getByRole("option", { name: "Ad videos" }).click();
    await page.getByText("Make your first video").waitFor();
    await expectNoLikeNames(page, "an empty video");
    expect(errors).toEqual([]);
    await page.close();
  }, scaled(120_000));

  it("are gone from the designer with two screens batched and an element chosen", async () => {
    const { page, errors } = await designer.openWithText();
    for (const board of ["board1", "board2"]) await page.locator(`[data-artboard-header="${board}"]`).getByRole("checkbox", { name: "Select to batch edit" }).check();
    await page.getByRole("toolbar", { name: "Batch" }).getByText("2 selected").waitFor();
    await expectNoLikeNames(page, "the designer with two screens batched and a text chosen");
    expect.soft(await buttonNames(page, "[role=toolbar][aria-label=Batch]")).toEqual(expect.arrayContaining(["Duplicate selected screens", "Delete selected screens"]));
    expect(errors).toEqual([]);
    await page.close();
  }, scaled(120_000));

  it("are gone from General and the Stores editors, and from the page behind the connect and publish dialogs", async () => {
    const page = await session.newPage();
    const errors = collectErrors(page, "failed-requests");
    await openDemoApp(page, session.address());
    await page.getByRole("button", { name: "Continue with Google" }).click();
    await page.locator(".fr-grid").getByText("Habit Garden").click();
    await page.getByRole("navigation", { name: "Project sections" }).getByRole("button", { name: "General" }).click();
    await page.getByRole("group", { name: "App Store" }).getByRole("checkbox").first().waitFor();
    await expectNoLikeNames(page, "General");

    await page.getByRole("button", { name: "Settings", exact: true }).click();
    await saveAppStoreKey(page, "ABCDE12345", "00000000-0000-0000-0000-000000000000");
    await saveGooglePlayKey(page);

    // App Store: the connect dialog over the section's own Connect, then the editor and its publish dialog.
    await openTrailNotesStores(page);
    await page.getByRole("button", { name: "Connect", exact: true }).click();
    const connect = page.getByRole("dialog", { name: "Connect to App Store" });
    await connect.getByText("Northstar · com.example.northstar").first().waitFor();
    await expectNoLikeNames(page, "the App Store connect dialog");
    // Every button the accessibility tree still holds is the dialog's own.
    expect.soft(await buttonNames(page), "the buttons with the connect dialog open").toEqual(await buttonNames(page, "[role=dialog]"));
    await connect.getByRole("button", { name: "Connect", exact: true }).click();
    await page.getByText("Pulled 1 language and 2 screenshots.").waitFor();
    await expectNoLikeNames(page, "the App Store listing editor");
    const dialog = await openAppStorePublish(page);
    await dialog.getByRole("button", { name: "Check changes" }).click();
    await dialog.getByText("I checked these changes").waitFor();
    await expectNoLikeNames(page, "the App Store publish dialog with its plan");
    await page.keyboard.press("Escape");

    // Google Play: a message and the next step's guidance, each with its own Dismiss.
    await page.getByRole("navigation", { name: "Projects" }).getByRole("button", { name: "Lumen Reader" }).click();
    await page.getByRole("navigation", { name: "Project sections" }).getByRole("button", { name: "Stores" }).click();
    await page.getByRole("combobox", { name: "Store", exact: true }).click();
    await page.getByRole("option", { name: "Google Play" }).click();
    await page.getByRole("button", { name: "Connect", exact: true }).click();
    const playConnect = page.getByRole("dialog");
    await playConnect.getByRole("textbox", { name: "Package name" }).fill("app.demo");
    await playConnect.getByRole("button", { name: "Connect", exact: true }).click();
    await page.getByText("Pulled 1 language and 0 images from Google Play.").waitFor();
    await expect.poll(async () => (await buttonNames(page)).filter((n) => n.startsWith("Dismiss")).length).toBeGreaterThan(1);
    await expectNoLikeNames(page, "the Google Play listing editor");
    expect(errors).toEqual([]);
    await page.close();
  }, scaled(120_000));
});
