import { describe, expect, it } from "vitest";
import { join } from "node:path";
import type { Page } from "playwright-core";
import { expectAccessible } from "./a11y";
import { collectErrors, resultsDir, startBrowser } from "./browser";

const session = startBrowser({ width: 1480, height: 960 });

/** What a section shows when it fell over or never finished loading. */
const BROKEN = /Something went wrong|This is taking longer than usual|Loading connections…/;

async function settle(page: Page) {
  await page.waitForTimeout(2000);
  await page.waitForFunction(() => !document.querySelector(".fr-content")?.textContent?.includes("Loading…"), null, { timeout: 15_000 });
}

describe("the demonstration mode", () => {
  it("opens every section of a sample project and the MCP settings without a section error or a console error", async () => {
    const page = await session.newPage();
    await page.route((url) => url.hostname !== "127.0.0.1", (route) => route.fulfill({ status: 204, body: "" }));
    const errors = collectErrors(page, "failed-requests");
    await page.goto(`${session.address()}/`);
    await page.getByRole("button", { name: "Continue with Google" }).click();
    await page.locator(".fr-grid").getByText("Habit Garden").click();
    const sections = page.getByRole("navigation", { name: "Project sections" });
    await sections.waitFor();
    const content = page.locator("main.fr-content");
    for (const name of await sections.getByRole("button").allTextContents()) {
      await sections.getByRole("button", { name }).click();
      await settle(page);
      await page.screenshot({ path: join(resultsDir, `demo-walk-${name.replace(/\W+/g, "-").toLowerCase()}.png`) });
      expect(await content.innerText(), name).not.toMatch(BROKEN);
      await expectAccessible(page, `the ${name} section in demonstration mode`);
      if (name === "Store Media") {
        // The sample project's targets are the designer's own: it opens on its screenshots.
        await content.getByRole("button", { name: "Add screenshot" }).waitFor();
        await content.getByText("App Store screenshots").first().waitFor();
      }
    }
    // A reload comes back to the project the window was on.
    await page.reload();
    await sections.waitFor();
    expect(await page.getByRole("heading", { name: "Habit Garden" }).count()).toBe(1);

    await page.getByRole("button", { name: "Settings" }).click();
    await page.getByRole("button", { name: "MCP" }).click();
    await page.getByText("Enable MCP").first().waitFor();
    await page.getByText("Ready", { exact: true }).waitFor();
    await page.screenshot({ path: join(resultsDir, "demo-walk-mcp.png") });
    expect(await page.locator("body").innerText()).not.toMatch(BROKEN);
    await expectAccessible(page, "the MCP settings in demonstration mode");
    expect(errors).toEqual([]);
    await page.close();
  }, 180_000);
});
