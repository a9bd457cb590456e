import { describe, expect, it } from "vitest";
import { join } from "node:path";
import type { Page } from "playwright-core";
import { expectAccessible } from "./a11y";
import { collectErrors, resultsDir, startBrowser } from "./browser";
import { connectAppleAds } from "./demoApp";
import { expectFocusOn } from "./keyboard";
import { scaled } from "./timeScale";

// A read that fails shows its failed panel with "Try again" in place of what it feeds, and the
// view around it passes the accessibility check. The 3D studio's editor needs WebGL.
const session = startBrowser({ width: 1480, height: 960 }, ["--use-angle=swiftshader", "--enable-unsafe-swiftshader"]);

const sections = (page: Page) => page.getByRole("navigation", { name: "Project sections" });

/** The whole interface over the sample data with `fail` failing, signed in on Habit Garden's `section`. */
async function openSection(page: Page, fail: string, section: string, before?: (page: Page) => Promise<void>) {
  await page.goto(`${session.address()}/tests/pages/app.html?fail=${fail}`);
  // The browser's pages share their storage: start without the project an earlier one left open.
  await page.evaluate(() => localStorage.clear());
  await page.reload();
  await page.getByRole("button", { name: "Continue with Google" }).click();
  await page.getByRole("heading", { name: "Projects" }).waitFor();
  await before?.(page);
  await page.getByRole("navigation", { name: "Projects" }).getByRole("button", { name: "Habit Garden" }).click();
  await sections(page).getByRole("button", { name: section, exact: true }).click();
}

async function connectAppleAdsInSettings(page: Page) {
  await page.getByRole("button", { name: "Settings", exact: true }).click();
  await connectAppleAds(page);
}

const CASES: { section: string; fail: string; title: string; path?: string; before?: (page: Page) => Promise<void>; after?: (page: Page) => Promise<void> }[] = [
  { section: "Stores", fail: "assets:listEditorAssets", title: "The designs and pictures could not load" },
  { section: "Pages", fail: "assets:listEditorAssets", title: "The project's images and videos could not load" },
  { section: "Store Media", fail: "designs:getBase", title: "The design could not load" },
  { section: "Marketing", fail: "adCampaigns:workspace", title: "The campaigns could not load", before: connectAppleAdsInSettings },
  {
    section: "3D Studio",
    fail: "assets:listEditorAssets",
    title: "The project's pictures could not load",
    after: async (page) => {
      await page.getByRole("button", { name: "New scene" }).click();
      await page.getByRole("dialog").getByRole("button", { name: "Studio iPhone" }).click();
    },
  },
  { section: "Logo", fail: "ai/generations:logoHistory", title: "Earlier logos and generations could not load", path: "view=logo" },
  { section: "Splash", fail: "assets:listEditorAssets", title: "The uploaded logos and images could not load", path: "view=splash" },
];

describe("a section whose read fails", () => {
  for (const c of CASES) {
    it(`${c.section} shows "${c.title}" with Try again, passes the accessibility check and keeps the focus on Try again`, async () => {
      const page = await session.newPage();
      page.setDefaultTimeout(scaled(60_000));
      await page.route((url) => url.hostname !== "127.0.0.1", (route) => route.fulfill({ status: 204, body: "" }));
      const errors = collectErrors(page, "failed-requests");
      if (c.path) await page.goto(`${session.address()}/tests/pages/project.html?${c.path}&fail=${c.fail}`);
      else await openSection(page, c.fail, c.section, c.before);
      await c.after?.(page);
      const panel = page.getByRole("alert").filter({ hasText: c.title });
      await panel.getByText("The backend could not be reached.").waitFor();
      await page.screenshot({ path: join(resultsDir, `failed-read-${c.section.replace(/\W+/g, "-").toLowerCase()}.png`) });
      await expectAccessible(page, `${c.section} with a failed read`);
      // Trying again fails again: the panel comes back, and so does the focus on its button.
      const retry = panel.getByRole("button", { name: "Try again" });
      await retry.focus();
      await page.keyboard.press("Enter");
      await panel.getByText("The backend could not be reached.").waitFor();
      await expectFocusOn(page, retry, "Try again after trying again");
      expect(errors).toEqual([]);
      await page.close();
    }, scaled(120_000));
  }
});
