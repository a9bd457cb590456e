import { describe, expect, it } from "vitest";
import { join } from "node:path";
import type { Locator, Page } from "playwright-core";
import { expectAccessible } from "./a11y";
import { collectErrors, resultsDir, startBrowser } from "./browser";
import { APP_STORE_PRIVATE_KEY, openStoresWithAppStoreKey } from "./demoApp";
import { expectFocusOn, expectNoSidewaysScroll, focusedName, press, tabThroughAll, tabTo, zoomTo200 } from "./keyboard";
import { scaled } from "./timeScale";

const session = startBrowser({ width: 1480, height: 960 });

/** Waits until no transition runs, so colours are checked as they settle. */
const settled = (page: import("playwright-core").Page) => page.waitForFunction(() => document.getAnimations().length === 0);

/** Waits until the focus is inside `container`, never on the page body. */
async function expectFocusInside(page: Page, container: Locator, what: string) {
  const handle = await container.elementHandle({ timeout: scaled(5000) });
  await page
    .waitForFunction((el) => document.activeElement !== document.body && !!el?.contains(document.activeElement), handle, { timeout: scaled(5000) })
    .catch(async () => {
      throw new Error(`The focus should be inside ${what}, but is on ${await page.evaluate(() => document.activeElement?.outerHTML.slice(0, 160))}`);
    });
}

describe("the App Store listing editor in demonstration mode", () => {
  it("connects a sample project, refreshes, keeps an over-long name unsaved and publishes the texts", async () => {
    const page = await session.newPage();
    await page.route((url) => url.hostname !== "127.0.0.1", (route) => route.fulfill({ status: 204, body: "" }));
    const errors = collectErrors(page, "failed-requests");
    const shot = (name: string) => page.screenshot({ path: join(resultsDir, `stores-${name}.png`) });

    await page.goto(`${session.address()}/`);
    await page.getByRole("button", { name: "Continue with Google" }).click();
    await page.locator(".fr-grid").getByText("Trail Notes").click();
    await page.getByRole("heading", { name: "Connect to App Store" }).waitFor();
    await page.getByText("Add an App Store Connect key first.").waitFor();
    await expectAccessible(page, "the Stores section without a key");
    await shot("no-key");

    // A key added in Settings, then back to the project.
    await page.getByRole("button", { name: "Open Settings" }).click();
    await page.getByRole("textbox", { name: "Key ID" }).fill("ABCDE12345");
    await page.getByRole("textbox", { name: "Issuer ID" }).fill("00000000-0000-0000-0000-000000000000");
    await page.getByTestId("asc-private-key-file").locator("input[type=file]").setInputFiles({ name: "AuthKey.p8", mimeType: "application/pkcs8", buffer: Buffer.from(APP_STORE_PRIVATE_KEY) });
    await page.getByRole("button", { name: "Save", exact: true }).click();
    await page.getByRole("button", { name: "Back to Trail Notes" }).click();

    await page.getByRole("button", { name: "Connect", exact: true }).click();
    const connect = page.getByRole("dialog", { name: "Connect to App Store" });
    await connect.getByText("Northstar · com.example.northstar").first().waitFor();
    await settled(page);
    await expectAccessible(page, "the connect dialog");
    await shot("connect");
    await connect.getByRole("button", { name: "Connect", exact: true }).click();
    await page.getByText("Pulled 1 language and 2 screenshots.").waitFor();
    // The editor replaced the view that held Connect: the focus stays in the section.
    await expectFocusInside(page, page.getByRole("main"), "the listing editor after connecting");
    await page.getByRole("button", { name: "Refresh", exact: true }).click();
    await page.getByText("Copying screenshots from App Store Connect").waitFor({ state: "detached" });
    await expect.poll(() => page.getByRole("button", { name: "Refresh", exact: true }).isEnabled()).toBe(true);
    await page.getByText("Pulled 1 language and 2 screenshots.").waitFor();
    await settled(page);
    await expectAccessible(page, "the listing editor");
    // Every device not added yet has an "Add" button named after its device.
    const adds = page.getByRole("region", { name: "Screenshots" }).getByRole("button", { name: /^Add / });
    const addNames = await adds.evaluateAll((buttons) => buttons.map((b) => b.getAttribute("aria-label")));
    expect(addNames.length).toBeGreaterThan(1);
    expect(new Set(addNames).size).toBe(addNames.length);
    for (const name of addNames) expect(await page.getByRole("button", { name: name!, exact: true }).count()).toBe(1);
    expect(addNames).toContain("Add iPhone Dynamic Island (medium) screenshots");
    // A device's state ("Not added") stays on one line; a long device name wraps instead.
    const statusLines = await page.locator(".st-device-status").evaluateAll((spans) => spans.map((s) => s.getClientRects().length));
    expect(statusLines.length).toBeGreaterThan(1);
    expect(statusLines.every((lines) => lines === 1)).toBe(true);
    await shot("editor");

    // Too long: the counter turns red and nothing is saved.
    const name = page.getByRole("textbox", { name: "Name" });
    await name.fill("x".repeat(31));
    await page.getByText("31/30").waitFor();
    expect(await page.getByText("31/30").getAttribute("data-bad")).toBe("true");
    await page.locator(".tv-field-error", { hasText: "App name can contain at most 30 characters" }).waitFor();
    expect(await page.getByRole("button", { name: "Publish" }).isDisabled()).toBe(true);
    await shot("too-long");
    await name.fill("Northstar");
    await expect.poll(() => page.getByRole("button", { name: "Publish" }).isEnabled(), { timeout: scaled(10_000) }).toBe(true);

    await page.getByRole("button", { name: "Publish" }).click();
    const publish = page.getByRole("dialog", { name: "Publish to Apple" });
    await publish.getByText("Texts only").waitFor();
    await settled(page);
    await expectAccessible(page, "the publish dialog");
    await publish.getByRole("button", { name: "Check changes" }).click();
    await publish.getByText("I checked these changes").waitFor();
    // At once on the plan that replaced the button, not on the body for a while, nor on "Cancel".
    const planHeading = publish.getByRole("heading", { name: "Changes", exact: true });
    const handle = await planHeading.elementHandle();
    await page.waitForFunction((el) => document.activeElement === el, handle, { timeout: scaled(1000) }).catch(async () => {
      throw new Error(`The focus should be on the plan's heading at once, but is on ${await page.evaluate(() => document.activeElement?.outerHTML.slice(0, 160))}`);
    });
    await publish.getByText("I checked these changes").click();
    await expectAccessible(page, "the publish dialog after Check changes");
    await shot("plan");
    await publish.getByRole("button", { name: "Publish", exact: true }).click();
    await publish.getByText("Published to Apple").waitFor({ timeout: scaled(20_000) });
    await expectFocusInside(page, publish, "the publish dialog once published");
    await shot("published");
    await publish.locator(".st-job-actions").getByRole("button", { name: "Close" }).click();
    await page.getByText("Published to App Store Connect.").waitFor();

    expect(errors).toEqual([]);
    await page.close();
  }, scaled(120_000));
});

describe("the App Store listing editor before its first Refresh", () => {
  it("judges no listing before Refresh has loaded it, and judges it once loaded", async () => {
    const page = await session.newPage();
    const errors = collectErrors(page, "failed-requests");
    await page.route((url) => url.hostname !== "127.0.0.1", (route) => route.fulfill({ status: 204, body: "" }));
    // The project is linked to its App Store app and version; their listing was never loaded.
    await page.goto(`${session.address()}/tests/pages/project.html?view=stores&neverPulled`);
    await page.getByText("Next: click Refresh to load the listing from Apple.").waitFor();
    const checks = page.getByRole("region", { name: "Checks" });
    await checks.getByText("Not loaded yet. The checks start once Refresh has loaded the listing.").waitFor();
    const languages = page.getByRole("navigation", { name: "Languages" });
    await expect.poll(() => languages.getByText(/ · /).allTextContents()).toEqual(["en-US · Not loaded"]);
    expect(await page.locator(".tv-field-error").count()).toBe(0);
    expect(await page.getByText("0/4000").first().getAttribute("data-bad")).not.toBe("true");
    await page.screenshot({ path: join(resultsDir, "stores-not-loaded.png") });
    await expectAccessible(page, "the App Store editor before its first Refresh");

    await page.getByRole("button", { name: "Refresh", exact: true }).click();
    await page.getByText(/^Pulled 1 localization\./).waitFor();
    await checks.getByText("All fields ready").waitFor();
    await expect.poll(() => languages.getByText(/ · /).allTextContents()).toEqual(["en-US · Saved"]);
    expect(errors).toEqual([]);
    await page.close();
  }, scaled(120_000));
});

/** Signs in, adds an App Store Connect key in Settings and opens Trail Notes' Stores section. */
const openWithKey = (page: Page) => openStoresWithAppStoreKey(page, session.address());

const SIZES = [
  { name: "1480 × 960", zoom: false },
  { name: "640 × 400 at 200 %", zoom: true },
] as const;

describe("the App Store listing editor with the keyboard alone", () => {
  for (const size of SIZES) {
    it(`connects, edits the name and opens and cancels the publish dialog at ${size.name}, the focus never on the page body`, async () => {
      const page = await session.newPage();
      if (size.zoom) await zoomTo200(page);
      const errors = collectErrors(page, "failed-requests");
      const shot = (name: string) => page.screenshot({ path: join(resultsDir, `stores-keys-${name}-${size.zoom ? "zoom" : "1480"}.png`) });
      await openWithKey(page);

      const main = page.getByRole("main");
      await main.getByRole("button", { name: "Connect", exact: true }).focus();
      await page.keyboard.press("Enter");
      const connect = page.getByRole("dialog", { name: "Connect to App Store" });
      await connect.getByText("Northstar · com.example.northstar").first().waitFor();
      await tabTo(page, "Connect");
      await page.keyboard.press("Enter");
      await page.getByText("Pulled 1 language and 2 screenshots.").waitFor();
      // The editor took the place of the view that held Connect: its first control has the focus.
      await expectFocusOn(page, main.getByRole("button", { name: "Add language" }), "the editor's first control after connecting");

      await tabTo(page, "Name");
      await page.keyboard.press("ControlOrMeta+A");
      await page.keyboard.type("Northstar Notes");
      await page.getByText("15/30").waitFor();
      const publish = page.getByRole("button", { name: "Publish", exact: true });
      await expect.poll(() => publish.isEnabled(), { timeout: scaled(10_000) }).toBe(true);
      await tabTo(page, "Publish", { key: "Shift+Tab" });
      await page.keyboard.press("Enter");
      const dialog = page.getByRole("dialog", { name: "Publish to Apple" });
      await dialog.getByText("Texts only").waitFor();
      await expectFocusOn(page, dialog, "the publish dialog once open");
      if (size.zoom) {
        await shot("publish");
        const inDialog = await tabThroughAll(page, "[role=dialog]");
        for (const name of ["Close", "Check changes", "Cancel"]) expect(inDialog).toContain(name);
      }
      await tabTo(page, "Cancel");
      await page.keyboard.press("Enter");
      await dialog.waitFor({ state: "detached" });
      await expectFocusOn(page, publish, "Publish after cancelling its dialog");
      await page.keyboard.press("Enter");
      await dialog.getByText("Texts only").waitFor();
      await press(page, "Escape", "Publish");
      await dialog.waitFor({ state: "detached" });

      if (size.zoom) {
        await shot("editor");
        await expectNoSidewaysScroll(page, "the listing editor");
        await page.getByRole("heading", { name: "Trail Notes", level: 1 }).focus();
        const controls = await tabThroughAll(page, ".fr-project-content");
        for (const name of ["Publish", "Name", "Subtitle", "Promotional text", "Description", "Keywords"]) expect(controls).toContain(name);
        expect(await focusedName(page)).not.toBe("(nothing)");
      }
      expect(errors).toEqual([]);
      await page.close();
    }, scaled(120_000));
  }
});

describe("the Stores section after a restart", () => {
  it("follows a publish that start-up resumed to its end without a Refresh, and its run and rows with it", async () => {
    const page = await session.newPage();
    const errors = collectErrors(page, "failed-requests");
    await page.route((url) => url.hostname !== "127.0.0.1", (route) => route.fulfill({ status: 204, body: "" }));
    await page.goto(`${session.address()}/tests/pages/project.html?view=stores&resumedPublish`);
    const jobs = page.getByRole("region", { name: "Jobs" });
    await jobs.getByRole("progressbar", { name: "Publish to App Store" }).waitFor();
    await page.screenshot({ path: join(resultsDir, "stores-resumed-publish.png") });
    // Nobody presses Refresh: the job ends, the list goes, the run is closed and History says so.
    await jobs.waitFor({ state: "detached" });
    await expect
      .poll(() => page.evaluate(async () => ((await window.projectTest.runs()) as { _id: string; status: string; summary?: string }[]).find((r) => r._id === "run-resumed")))
      .toMatchObject({ status: "completed", summary: "Texts published" });
    const history = page.getByRole("region", { name: "History" });
    await history.getByText("publish").first().waitFor();
    await expect.poll(() => history.locator("li").first().innerText()).toMatch(/publish\s*·\s*App Store[\s\S]*completed/);
    expect(errors).toEqual([]);
    await page.close();
  }, scaled(120_000));

  it("names the undo a failed screenshot publish's retry runs, and after it says the earlier screenshots came back, the rows following the store", async () => {
    const page = await session.newPage();
    const errors = collectErrors(page, "failed-requests");
    await page.route((url) => url.hostname !== "127.0.0.1", (route) => route.fulfill({ status: 204, body: "" }));
    await page.goto(`${session.address()}/tests/pages/project.html?view=stores&failedPublish`);
    const jobs = page.getByRole("region", { name: "Jobs" });
    const failed = jobs.getByRole("alert").filter({ hasText: "Publish to App Store" });
    await failed.getByText("App Store Connect 500: An unexpected error occurred on the server side.").waitFor();
    // Before it runs, the button says what the retry does, and what it leaves alone.
    const undo = failed.getByRole("button", { name: "Undo on App Store" });
    await undo.waitFor();
    expect(await failed.getByRole("button", { name: "Retry" }).count()).toBe(0);
    await failed.getByText("Undo puts back the screenshots and texts the App Store had before this publish. Your designs stay.").waitFor();
    // The row reads what the store holds now: one new screenshot live, not the two of the last pull.
    const phone = page.getByRole("region", { name: "Screenshots" }).getByRole("button", { name: /^iPhone Dynamic Island \(large\)/ });
    await expect.poll(() => phone.innerText()).toMatch(/2 designed · Not published · 1 live$/);
    await page.screenshot({ path: join(resultsDir, "stores-failed-publish.png") });
    await expectAccessible(page, "the Stores section with a failed publish to undo");

    await undo.click();
    const restored = jobs.getByRole("status").filter({ hasText: "Publish to App Store" });
    await restored.getByText("Restored", { exact: true }).waitFor();
    await restored.getByText("The earlier screenshots were restored; publish again to send the new ones.").waitFor();
    expect(await jobs.getByText("cancelled").count()).toBe(0);
    await expect.poll(() => phone.innerText()).toMatch(/2 designed · Not published · 2 live$/);
    const history = page.getByRole("region", { name: "History" });
    const publishRun = history.locator("li").filter({ hasText: /^publish/ });
    await expect.poll(() => publishRun.innerText()).toMatch(/^publish\s*·\s*App Store\s*restored$/);
    await expect
      .poll(() => page.evaluate(async () => ((await window.projectTest.runs()) as { _id: string; status: string; summary?: string }[]).find((r) => r._id === "run-failed")))
      .toMatchObject({ status: "cancelled", summary: "The earlier screenshots were restored; publish again to send the new ones." });
    await page.screenshot({ path: join(resultsDir, "stores-publish-restored.png") });
    await expectAccessible(page, "the Stores section after the restore");
    expect(errors).toEqual([]);
    await page.close();
  }, scaled(120_000));
});
