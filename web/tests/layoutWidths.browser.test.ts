import { describe, expect, it } from "vitest";
import { join } from "node:path";
import type { Page } from "playwright-core";
import { expectAccessible } from "./a11y";
import { collectErrors, resultsDir, startBrowser, waitForStillPage } from "./browser";
import { openStoreMedia } from "./demoApp";
import { scaled } from "./timeScale";

// At the default window width and at two narrower ones, no control's text may be cut and the page
// may not scroll sideways, in the designer, the website editor, the logo editor and the video editor.

const WIDTHS = [1280, 1440, 1480] as const;

/**
 * Every visible labelled element that is cut: its content wider than its box, or its box reaching
 * past an ancestor that clips or scrolls sideways.
 */
function clippedLabels(page: Page) {
  return page.evaluate(() => {
    const selector = "button, label, select, [aria-label], [role=tab], [role=switch], [role=radio], .tv-field-label, legend, h1, h2, h3";
    const cut: string[] = [];
    const clipper = (el: HTMLElement): HTMLElement | null => {
      for (let up = el.parentElement; up && up !== document.body; up = up.parentElement) {
        if (getComputedStyle(up).overflowX !== "visible") return up;
      }
      return null;
    };
    for (const el of document.querySelectorAll<HTMLElement>(selector)) {
      const box = el.getBoundingClientRect();
      if (box.width === 0 || box.height === 0 || el.closest("[aria-hidden=true], .u-sr-only, [role=menu], [role=listbox]")) continue;
      const name = (el.getAttribute("aria-label") || el.innerText || "").trim().replace(/\s+/g, " ").slice(0, 40);
      if (!name) continue;
      // A name shortened on purpose with an ellipsis is not cut.
      const ellipsis = getComputedStyle(el).textOverflow === "ellipsis";
      if (!ellipsis && el.scrollWidth > el.clientWidth + 1) cut.push(`${name} <${el.tagName}> (+${el.scrollWidth - el.clientWidth}px)`);
      const frame = clipper(el)?.getBoundingClientRect();
      if (frame && (box.right > frame.right + 1 || box.left < frame.left - 1)) cut.push(`${name} (outside its column)`);
    }
    return cut;
  });
}

const pageOverflow = (page: Page) => page.evaluate(() => document.documentElement.scrollWidth - window.innerWidth);

async function openSection(page: Page, address: string, section: string) {
  await page.route((url) => url.hostname !== "127.0.0.1", (route) => route.fulfill({ status: 204, body: "" }));
  await page.goto(`${address}/`);
  await page.getByRole("button", { name: "Continue with Google" }).click();
  const sections = page.getByRole("navigation", { name: "Project sections" });
  // The browser's pages share their storage: a later page resumes the project the last one was on.
  await page.locator(".fr-grid").getByText("Habit Garden").or(sections).first().waitFor();
  if ((await sections.count()) === 0) await page.locator(".fr-grid").getByText("Habit Garden").click();
  await sections.getByRole("button", { name: section }).click();
}

const VIEWS: { name: string; section: string; ready: (page: Page) => Promise<unknown> }[] = [
  { name: "designer", section: "Store Media", ready: (page) => page.getByRole("button", { name: "Add screenshot" }).waitFor() },
  { name: "designer with a text", section: "Store Media", ready: selectNewText },
  { name: "website", section: "Pages", ready: (page) => page.getByText("Side by side").first().waitFor() },
  { name: "logo", section: "Logo", ready: (page) => page.getByText("Create an app icon").first().waitFor() },
  { name: "video", section: "Store Media", ready: openVideoInspector },
];

/** The designer with a new text selected: the element's inspector with its position and size fields. */
async function selectNewText(page: Page) {
  await page.getByRole("button", { name: "Add screenshot" }).waitFor();
  await page.getByRole("button", { name: "Text", exact: true }).click();
  // Typing starts a frame after the text is added; Escape ends it and keeps the text selected.
  await page.waitForFunction(() => document.activeElement?.tagName === "TEXTAREA");
  await page.keyboard.press("Escape");
  await page.getByRole("complementary", { name: "Inspector" }).getByLabel("W", { exact: true }).first().waitFor();
}

/** The Google Play video editor with a picture scene and every field of its appearance. */
async function openVideoInspector(page: Page) {
  await page.getByRole("combobox", { name: "Media type" }).click();
  await page.getByRole("option", { name: "Google Play video" }).click();
  await page.getByRole("region", { name: "Scenes" }).getByRole("button", { name: "Add scene" }).click();
  await page.getByRole("dialog").getByRole("button", { name: "garden.png" }).click();
  await page.getByRole("button", { name: "Appearance", exact: true }).click();
  await page.getByRole("group", { name: "Appearance" }).getByText("Horizontal position").waitFor();
}

for (const width of WIDTHS) {
  describe(`at ${width} px`, () => {
    const session = startBrowser({ width, height: 960 });
    for (const view of VIEWS) {
      it(`the ${view.name} cuts no label and does not scroll sideways`, async () => {
        const page = await session.newPage();
        const errors = collectErrors(page, "failed-requests");
        await openSection(page, session.address(), view.section);
        await view.ready(page);
        await waitForStillPage(page);
        await page.screenshot({ path: join(resultsDir, `layout-${view.name.replaceAll(" ", "-")}-${width}.png`) });
        expect(await clippedLabels(page)).toEqual([]);
        await expectAccessible(page, `the ${view.name} at ${width} px`);
        expect(await pageOverflow(page)).toBeLessThanOrEqual(0);
        if (view.name === "logo") {
          // The 1 / 2 / 4 "Ideas" choice: each option wide enough to read apart from the next.
          const widths = await page.getByRole("radiogroup", { name: "Ideas" }).locator(".tv-segment").evaluateAll((els) => els.map((e) => e.getBoundingClientRect().width));
          expect(widths).toHaveLength(3);
          for (const w of widths) expect(w).toBeGreaterThanOrEqual(24);
        }
        expect(errors).toEqual([]);
        await page.close();
      }, scaled(90_000));
    }
  });
}

// Every width the window allows (its least is 1100 px), once Store Media has made the phone
// design that the Google Play editor offers to copy: nothing in the store editors runs past its
// card or makes the page scroll sideways, the project header shows a short name whole from 1280 px
// on, and the artboard headers at 1440 px give their names the room they have.
describe("the store editors, the project header and the artboard headers at every width the window allows", () => {
  const session = startBrowser({ width: 1100, height: 800 });

  /** What runs past a card of the store editors, and every box of the page that scrolls sideways. */
  const overflows = (page: Page) =>
    page.evaluate(() => {
      const found: string[] = [];
      const root = document.documentElement;
      if (root.scrollWidth !== root.clientWidth) found.push(`the document (${root.scrollWidth} of ${root.clientWidth} px)`);
      for (const el of document.querySelectorAll<HTMLElement>("main *")) {
        const overflowX = getComputedStyle(el).overflowX;
        if ((overflowX === "auto" || overflowX === "scroll") && el.scrollWidth > el.clientWidth && !el.closest("nav"))
          found.push(`${el.tagName.toLowerCase()}.${[...el.classList].join(".")} scrolls sideways (${el.scrollWidth} of ${el.clientWidth} px)`);
      }
      for (const card of document.querySelectorAll<HTMLElement>(".st-panel")) {
        const edge = card.getBoundingClientRect();
        for (const el of card.querySelectorAll<HTMLElement>("button, a, input, span")) {
          const box = el.getBoundingClientRect();
          if (box.width > 0 && (box.right > edge.right + 0.5 || box.left < edge.left - 0.5))
            found.push(`"${el.innerText.trim().slice(0, 50)}" runs ${Math.round(box.right - edge.right)} px past its card "${card.getAttribute("aria-label")}"`);
        }
      }
      // A button and the boxes inside it run past together: each once.
      return [...new Set(found)];
    });

  const nameCut = (page: Page) => page.locator(".fr-project-header .fr-project-name").evaluate((h) => (h.scrollWidth > h.clientWidth ? `${h.clientWidth} of ${h.scrollWidth} px` : null));

  it.each([1100, 1280, 1366, 1440])("at %i px", async (width) => {
    const page = await session.newPage();
    await page.setViewportSize({ width, height: 800 });
    const errors = collectErrors(page, "failed-requests");
    await openStoreMedia(page, session.address());
    if (width >= 1440) {
      // Plates of 130 px: room for "#1", the name and the menu's "⋯", the rest gives way.
      const names = page.locator("[data-artboard-header] button[title='Double-click to rename']");
      await expect.poll(() => names.count()).toBeGreaterThan(1);
      await expect.poll(() => names.evaluateAll((all) => all.filter((n) => n.scrollWidth > n.clientWidth).map((n) => `${n.textContent} (${n.clientWidth} of ${n.scrollWidth} px)`))).toEqual([]);
    }
    await page.screenshot({ path: join(resultsDir, `layout-artboard-headers-${width}.png`) });

    const sections = page.getByRole("navigation", { name: "Project sections" });
    await sections.getByRole("button", { name: "Stores" }).click();
    await page.getByRole("combobox", { name: "Store", exact: true }).click();
    await page.getByRole("option", { name: "Google Play" }).click();
    const copy = page.getByRole("button", { name: "Copy iPhone Dynamic Island (large) design" });
    await copy.scrollIntoViewIfNeeded();
    await waitForStillPage(page);
    await page.screenshot({ path: join(resultsDir, `layout-google-play-${width}.png`) });
    expect(await overflows(page), "the Google Play editor").toEqual([]);

    await page.getByRole("combobox", { name: "Store", exact: true }).click();
    await page.getByRole("option", { name: "App Store" }).click();
    await page.getByRole("region", { name: "Screenshots" }).waitFor();
    await waitForStillPage(page);
    expect(await overflows(page), "the App Store editor").toEqual([]);

    if (width >= 1280) {
      for (const tab of await sections.getByRole("button").allInnerTexts()) {
        await sections.getByRole("button", { name: tab.trim() }).click();
        expect(await nameCut(page), `the project name in ${tab.trim()}`).toBeNull();
      }
    }
    expect(errors).toEqual([]);
    await page.close();
  });
});
