import { describe, expect, it } from "vitest";
import { join } from "node:path";
import type { Page } from "playwright-core";
import { collectErrors, resultsDir, startBrowser } from "./browser";

// The update notice of a package install (tests/pages/update-notice.html, its updater a stand-in):
// Hide is kept in the page's storage, so after a reload (the next start) the same version's notice
// stays hidden and a newer version's shows again.

const session = startBrowser({ width: 1280, height: 800 });

/** Opens the page offering `version` and lets the first check, 10 s after the notice mounts, run. */
async function start(page: Page, version: string) {
  await page.goto(`${session.address()}/tests/pages/update-notice.html?offer=${version}`);
  await page.waitForFunction(() => document.getElementById("root") !== null);
  await page.clock.fastForward(10_000);
  await page.waitForFunction(() => (window as unknown as { updateChecks: number }).updateChecks > 0);
}

describe("the update notice of a package install", () => {
  it("stays hidden for the version hidden before a reload and shows again for a newer one", async () => {
    const page = await session.newPage();
    const errors = collectErrors(page, "error-responses");
    await page.clock.install();
    const notice = (version: string) => page.getByText(`Talvoy ${version} is available`);

    await start(page, "0.5.0");
    await notice("0.5.0").waitFor();
    await page.screenshot({ path: join(resultsDir, "update-notice-package.png") });
    await page.getByRole("button", { name: "Hide" }).click();
    await notice("0.5.0").waitFor({ state: "detached" });

    await page.reload();
    await start(page, "0.5.0");
    // The check has answered: the notice would show by the next frame.
    await page.evaluate(() => new Promise((done) => requestAnimationFrame(() => requestAnimationFrame(done))));
    expect(await page.locator(".fr-update-notice").count()).toBe(0);

    await start(page, "0.6.0");
    await notice("0.6.0").waitFor();
    expect(errors).toEqual([]);
    await page.close();
  });
});
