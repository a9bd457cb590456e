import { describe, expect, it } from "vitest";
import { join } from "node:path";
import type { Page } from "playwright-core";
import { expectAccessible } from "./a11y";
import { collectErrors, resultsDir, startBrowser } from "./browser";
import { openStoreMedia } from "./demoApp";
import { arrowToOption, expectFocusOn, expectFocusWithin, expectNoSidewaysScroll, focusedName, tabThroughAll, tabTo, zoomTo200 } from "./keyboard";
import { scaled } from "./timeScale";

// The video editor of the demonstration mode's store media section, used with the keyboard alone:
// adding scenes, choosing and moving them, its dialogs; then the same at 200 % zoom.

const session = startBrowser({ width: 1480, height: 960 });

/** The sample project's Google Play video, chosen from the store media section with the keys. */
async function openVideoEditor(page: Page) {
  await openStoreMedia(page, session.address());
  const mediaType = page.getByRole("combobox", { name: "Media type" });
  await mediaType.focus();
  await page.keyboard.press("Enter");
  await arrowToOption(page, "Google Play video");
  await page.keyboard.press("Enter");
  await page.getByText("Make your first video").waitFor();
  // The editor's own choice of the same name takes the focus over.
  await expectFocusOn(page, mediaType, "the media type after choosing the video editor");
}

const sceneNames = (page: Page) => page.getByRole("region", { name: "Scenes" }).locator(".tv-video-scene").evaluateAll((tiles) => tiles.map((t) => t.getAttribute("aria-label")));

/** Adds the sample picture as a scene through the picker, with the keys; the focus comes back to "Add scene". */
async function addPictureScene(page: Page, check = false) {
  await tabTo(page, /^Add scene/);
  await page.keyboard.press("Enter");
  const picker = page.getByRole("dialog", { name: "Add scene" });
  await expectFocusWithin(page, picker, "the media picker");
  if (check) await expectAccessible(page, "the media picker");
  await tabTo(page, "garden.png", { limit: 10 });
  await page.keyboard.press("Enter");
  await picker.waitFor({ state: "detached" });
  await expectFocusOn(page, page.getByRole("region", { name: "Scenes" }).getByRole("button", { name: "Add scene" }), "Add scene after choosing a picture");
}

async function addTitleCard(page: Page) {
  await tabTo(page, "More", { key: "Shift+Tab" });
  await page.keyboard.press("Enter");
  await tabTo(page, "Add title card", { key: "ArrowDown", limit: 8 });
  await page.keyboard.press("Enter");
  await expectFocusOn(page, page.getByRole("button", { name: "More", exact: true }), "More after adding a title card");
}

describe("the video editor with the keyboard alone", () => {
  it("adds scenes, chooses one and moves it with the keys, announced, the focus staying on it", async () => {
    const page = await session.newPage();
    const errors = collectErrors(page, "failed-requests");
    await openVideoEditor(page);
    await addPictureScene(page, true);
    await addPictureScene(page);
    await addTitleCard(page);
    await expect.poll(() => sceneNames(page)).toEqual(["Scene 1: garden.png", "Scene 2: garden.png", "Scene 3: Title card"]);

    // Choosing: Enter on a tile makes it the scene of the inspector.
    await tabTo(page, "Scene 1: garden.png");
    await page.keyboard.press("Enter");
    await page.getByRole("heading", { name: "Scene 1", exact: true }).waitFor();
    await tabTo(page, "Scene 3: Title card");
    await page.keyboard.press("Space");
    await page.getByRole("heading", { name: "Scene 3", exact: true }).waitFor();
    expect(await page.getByRole("button", { name: "Scene 3: Title card" }).getAttribute("aria-current")).toBe("true");

    // Moving: Alt+Left twice takes the card to the front; the focus stays on its tile.
    await page.keyboard.press("Alt+ArrowLeft");
    await expect.poll(() => sceneNames(page)).toEqual(["Scene 1: garden.png", "Scene 2: Title card", "Scene 3: garden.png"]);
    await expectFocusOn(page, page.getByRole("button", { name: "Scene 2: Title card" }), "the moved card");
    await page.getByText("Scene moved to position 2 of 3").waitFor({ state: "attached" });
    await page.keyboard.press("Alt+ArrowLeft");
    await expect.poll(() => sceneNames(page)).toEqual(["Scene 1: Title card", "Scene 2: garden.png", "Scene 3: garden.png"]);
    await expectFocusOn(page, page.getByRole("button", { name: "Scene 1: Title card" }), "the card at the front");
    // At the front, Alt+Left leaves it there; Alt+Right takes it back one place.
    await page.keyboard.press("Alt+ArrowLeft");
    await page.keyboard.press("Alt+ArrowRight");
    await expect.poll(() => sceneNames(page)).toEqual(["Scene 1: garden.png", "Scene 2: Title card", "Scene 3: garden.png"]);
    await expectFocusOn(page, page.getByRole("button", { name: "Scene 2: Title card" }), "the card moved back");
    await page.keyboard.press("Control+z");
    await expect.poll(() => sceneNames(page)).toEqual(["Scene 1: Title card", "Scene 2: garden.png", "Scene 3: garden.png"]);

    // Removing the chosen scene keeps the focus in the scene's settings.
    await tabTo(page, "Remove");
    await page.keyboard.press("Enter");
    await expect.poll(() => sceneNames(page)).toHaveLength(2);
    await expectFocusWithin(page, page.locator(".tv-video-side"), "the scene settings after removing a scene");
    await page.screenshot({ path: join(resultsDir, "video-keyboard-walk.png") });
    expect(errors).toEqual([]);
    await page.close();
  }, scaled(180_000));

  it("opens its dialogs with the keys, each without a violation and giving the focus back to its button", async () => {
    const page = await session.newPage();
    const errors = collectErrors(page, "failed-requests");
    await openVideoEditor(page);
    const more = page.getByRole("button", { name: "More", exact: true });

    // The template wizard, on each of its steps.
    await more.focus();
    await page.keyboard.press("Enter");
    await expectFocusOn(page, page.getByRole("menuitem", { name: "Start with a template" }), "the More menu's first entry");
    await page.keyboard.press("Enter");
    const wizard = page.getByRole("dialog");
    await expectFocusWithin(page, wizard, "the template wizard");
    await expectAccessible(page, "the template wizard's first step");
    await tabTo(page, "Continue", { limit: 20 });
    await page.keyboard.press("Enter");
    await tabTo(page, /garden\.png/, { limit: 12 });
    await page.keyboard.press("Enter");
    await expectAccessible(page, "the template wizard's media step");
    await tabTo(page, "Continue", { limit: 12 });
    await page.keyboard.press("Enter");
    await expectAccessible(page, "the template wizard's last step");
    await page.keyboard.press("Escape");
    await wizard.waitFor({ state: "detached" });
    await expectFocusOn(page, more, "More after the template wizard");

    await addPictureScene(page);
    await addPictureScene(page);
    const exportButton = page.getByRole("toolbar", { name: "Video editor" }).getByRole("button", { name: "Export video" });
    await exportButton.focus();
    await page.keyboard.press("Enter");
    const exporting = page.getByRole("dialog");
    await expectFocusWithin(page, exporting, "the Export video dialog");
    await expectAccessible(page, "the Export video dialog");
    await page.keyboard.press("Escape");
    await exporting.waitFor({ state: "detached" });
    await expectFocusOn(page, exportButton, "Export video after its dialog");

    // Deleting the saved video: cancelled, then confirmed.
    await tabTo(page, "Save", { key: "Shift+Tab" });
    await page.keyboard.press("Enter");
    await page.getByRole("button", { name: "Saved" }).waitFor({ timeout: scaled(30_000) });
    const askDelete = async () => {
      await more.focus();
      await page.keyboard.press("Enter");
      await page.keyboard.press("End");
      expect(await focusedName(page)).toBe("Delete video");
      await page.keyboard.press("Enter");
      const dialog = page.getByRole("dialog", { name: /^Delete "/ });
      await expectFocusWithin(page, dialog, "the delete question");
      return dialog;
    };
    await askDelete();
    await expectAccessible(page, "the delete video question");
    await tabTo(page, "Cancel", { limit: 4 });
    await page.keyboard.press("Enter");
    await expectFocusOn(page, more, "More after keeping the video");
    const ask = await askDelete();
    await tabTo(page, "Delete", { limit: 4 });
    await page.keyboard.press("Enter");
    await ask.waitFor({ state: "detached" });
    await page.getByText("Make your first video").waitFor();
    await expectFocusOn(page, more, "More after deleting the video");
    expect(errors).toEqual([]);
    await page.close();
  }, scaled(180_000));
});

describe("the video editor at 200 % zoom (640 × 400)", () => {
  it("adds, chooses and moves scenes with every focused control in sight, and never scrolls sideways", async () => {
    const page = await session.newPage();
    const errors = collectErrors(page, "failed-requests");
    await zoomTo200(page);
    await openVideoEditor(page);
    await expectNoSidewaysScroll(page, "the video editor");
    await addPictureScene(page);
    await addTitleCard(page);
    await expect.poll(() => sceneNames(page)).toEqual(["Scene 1: garden.png", "Scene 2: Title card"]);
    await tabTo(page, "Scene 2: Title card", { placed: true });
    await page.keyboard.press("Enter");
    await page.keyboard.press("Alt+ArrowLeft");
    await expect.poll(() => sceneNames(page)).toEqual(["Scene 1: Title card", "Scene 2: garden.png"]);
    await expectFocusOn(page, page.getByRole("button", { name: "Scene 1: Title card" }), "the moved card");
    await page.screenshot({ path: join(resultsDir, "video-zoom-200.png") });

    const stops = await tabThroughAll(page, ".tv-video-editor");
    for (const name of ["Export video", "More", "Add scene at the end", "Length", "Scene 1: Title card", "Scene 2: garden.png", "Duration (seconds)", "Transition"]) expect(stops).toContain(name);
    await expectNoSidewaysScroll(page, "the video editor with two scenes");
    await expectAccessible(page, "the video editor at 200 % zoom");
    expect(errors).toEqual([]);
    await page.close();
  }, scaled(180_000));
});
