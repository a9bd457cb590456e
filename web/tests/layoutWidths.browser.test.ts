import { describe, expect, it } from "vitest";
import { join } from "node:path";
import type { Page } from "playwright-core";
import { expectAccessible } from "./a11y";
import { collectErrors, resultsDir, startBrowser, waitForStillPage } from "./browser";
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
