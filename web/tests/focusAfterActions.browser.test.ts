import { describe, expect, it } from "vitest";
import type { Locator, Page } from "playwright-core";
import { collectErrors, startBrowser } from "./browser";
import { scaled } from "./timeScale";
import { openAppStorePublish, openStoresWithAppStoreKey } from "./demoApp";
import { bodySamples, sampleFocus } from "./focusSampler";

const session = startBrowser({ width: 1480, height: 960 });

/**
 * Presses Enter on `button` with the focus on it and samples the focus every 50 ms from before the
 * press until `settled` resolves; fails when any sample finds the focus on the page body.
 */
async function expectFocusKeptThrough(page: Page, button: Locator, settled: () => Promise<unknown>, what: string) {
  await button.focus();
  const sampler = await sampleFocus(page);
  await page.keyboard.press("Enter");
  await settled();
  const samples = await sampler.stop();
  expect(bodySamples(samples), `the focus during ${what}`).toBe("");
  return samples;
}

describe("the focus while an action of the Stores section runs", () => {
  it("stays off the page body through Refresh and through Check changes", async () => {
    const page = await session.newPage();
    const errors = collectErrors(page, "failed-requests");
    await openStoresWithAppStoreKey(page, session.address());
    await page.getByRole("button", { name: "Connect", exact: true }).click();
    const connect = page.getByRole("dialog", { name: "Connect to App Store" });
    await connect.getByText("Northstar · com.example.northstar").first().waitFor();
    await connect.getByRole("button", { name: "Connect", exact: true }).click();
    await page.getByText("Pulled 1 language and 2 screenshots.").waitFor();

    const refresh = page.getByRole("button", { name: "Refresh" });
    const refreshSamples = await expectFocusKeptThrough(
      page,
      refresh,
      async () => {
        await page.getByText("Copying screenshots from App Store Connect").waitFor();
        await page.getByText("Copying screenshots from App Store Connect").waitFor({ state: "detached" });
        await expect.poll(() => refresh.getAttribute("aria-busy")).toBe(null);
      },
      "Refresh",
    );
    expect(refreshSamples.length).toBeGreaterThan(2);
    expect(refreshSamples.at(-1)).toBe('button "Refresh"');

    const dialog = await openAppStorePublish(page);
    await expectFocusKeptThrough(page, dialog.getByRole("button", { name: "Check changes" }), () => dialog.getByText("I checked these changes").waitFor(), "Check changes");
    expect(errors).toEqual([]);
    await page.close();
  }, scaled(120_000));
});
