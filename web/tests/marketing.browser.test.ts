import { describe, expect, it } from "vitest";
import { join } from "node:path";
import type { Page } from "playwright-core";
import { expectAccessible } from "./a11y";
import { collectErrors, resultsDir, startBrowser } from "./browser";
import { connectAppleAds } from "./demoApp";
import { clearStorageOnce, expectFocusOn, expectNoSidewaysScroll, press, tabThroughAll, tabTo, zoomTo200 } from "./keyboard";
import { scaled } from "./timeScale";

const session = startBrowser({ width: 1440, height: 900 });

const shot = (page: Page, name: string) => page.screenshot({ path: join(resultsDir, `marketing-${name}.png`) });

/** What the window's live region last said. */
const announcement = (page: Page) => page.evaluate(() => document.querySelector("[data-announcer]")?.textContent ?? "");

/** The texts inside `root` cut at their own edge or at root's: each as "text (what cuts it)". */
function cutTexts(root: Element): string[] {
  const edge = root.getBoundingClientRect();
  return Array.from(root.querySelectorAll<HTMLElement>("[role=option] span")).flatMap((span) => {
    const box = span.getBoundingClientRect();
    if (span.textContent === "") return [];
    if (span.scrollWidth > span.clientWidth + 1) return [`${span.textContent} (its own width)`];
    return box.right > edge.right + 0.5 ? [`${span.textContent} (the list's edge)`] : [];
  });
}

/** Signs in to the demonstration mode and connects both ad networks in Settings. */
async function connectNetworks(page: Page) {
  await page.goto(`${session.address()}/`);
  await page.getByRole("button", { name: "Continue with Google" }).click();
  await page.getByRole("heading", { name: "Projects" }).waitFor();
  await page.getByRole("button", { name: "Settings" }).click();

  await connectAppleAds(page);

  await page.getByRole("button", { name: /^Google Ads/ }).click();
  await page.getByLabel("Developer token").fill("demo-developer-token-22");
  await page.getByLabel("Client ID").fill("demo.apps.googleusercontent.com");
  await page.getByLabel("Client secret").fill("demo-secret");
  await page.getByRole("button", { name: "Connect", exact: true }).click();
  await page.getByRole("button", { name: "Disconnect" }).waitFor();
}

async function openMarketing(page: Page) {
  await page.getByRole("button", { name: "Projects", exact: true }).click();
  await page.locator(".fr-grid").getByText("Habit Garden").click();
  await page.getByRole("navigation", { name: "Project sections" }).getByRole("button", { name: "Marketing" }).click();
}

describe("the Marketing section in demonstration mode", () => {
  it("connects Apple Ads, creates a paused campaign and checks the dialog; connects Google Ads and creates a campaign with an image", async () => {
    const page = await session.newPage();
    await page.route((url) => url.hostname !== "127.0.0.1", (route) => route.fulfill({ status: 204, body: "" }));
    const errors = collectErrors(page, "failed-requests");
    await connectNetworks(page);
    await openMarketing(page);

    // Apple Ads
    await page.getByRole("button", { name: "Find accounts" }).click();
    await page.getByRole("radio", { name: /Sandbox Org/ }).waitFor();
    await page.getByRole("button", { name: "Connect", exact: true }).click();
    await page.getByText("No campaigns yet").waitFor();
    await page.getByRole("button", { name: /New campaign/ }).click();
    const dialog = page.getByRole("dialog");
    expect(await dialog.getByLabel("Name").inputValue()).toBe("Habit Garden – App Store Search");
    await dialog.getByRole("button", { name: "Create paused" }).click();
    await dialog.waitFor({ state: "detached" });
    // The dialog that made it is gone: the new campaign is announced.
    await expect.poll(() => announcement(page)).toBe("Campaign Habit Garden – App Store Search created, paused.");
    const row = page.locator(".mk-row", { hasText: "Habit Garden – App Store Search" });
    // The sandbox organisation has no payment method, which the row explains.
    await row.getByText("Why: No payment method.").waitFor();
    await row.getByRole("button", { name: "Refresh stats" }).click();
    await row.getByText("CPI").waitFor();
    await page.waitForFunction(() => !document.querySelector(".mk-row [aria-busy]"));
    expect(await row.locator(".mk-stat dd").first().textContent()).not.toBe("0");
    await expectAccessible(page, "the Apple Ads view");
    await shot(page, "apple-connected");

    await row.getByRole("button", { name: "Edit" }).click();
    await dialog.getByLabel("Daily budget (EUR)").fill("25");
    await dialog.getByText("The daily budget is above the project limit of 20.").waitFor();
    expect(await dialog.getByRole("button", { name: "Save" }).isDisabled()).toBe(true);
    // The error belongs to the budget field: marked invalid and described by the message.
    const budget = dialog.getByRole("spinbutton", { name: "Daily budget (EUR)", exact: true });
    expect(await budget.getAttribute("aria-invalid")).toBe("true");
    expect(await budget.evaluate((input) => input.getAttribute("aria-describedby")!.split(" ").map((id) => document.getElementById(id)?.textContent))).toContain(
      "The daily budget is above the project limit of 20.",
    );
    await expectAccessible(page, "the Apple Ads campaign dialog");
    await shot(page, "apple-dialog-check");
    await dialog.getByLabel("Daily budget (EUR)").fill("15");
    await expect.poll(() => budget.getAttribute("aria-invalid")).toBeNull();
    await dialog.getByRole("button", { name: "Cancel" }).click();

    // Google Ads: the select is named by its purpose and shows the network.
    const network = page.getByRole("combobox", { name: "Ad network", exact: true });
    expect(await network.innerText()).toBe("Apple Ads");
    await network.click();
    // The open list is named as its combobox; no option's text is cut at the list's edge.
    const networks = page.getByRole("listbox", { name: "Ad network", exact: true });
    await networks.waitFor();
    await expectAccessible(page, "the open Ad network list");
    expect(await networks.evaluate(cutTexts)).toEqual([]);
    await shot(page, "network-list");
    await page.getByRole("option", { name: /Google Ads/ }).click();
    await page.getByRole("button", { name: "Find accounts" }).click();
    await page.getByText("Production", { exact: true }).waitFor();
    await page.getByText("Test client", { exact: true }).waitFor();
    await expectAccessible(page, "the Google Ads account picker");
    await shot(page, "google-not-connected");
    await page.getByRole("button", { name: "Connect", exact: true }).click();
    await page.getByText("No campaigns yet").waitFor();

    await page.getByRole("button", { name: /New campaign/ }).click();
    // Each list's "Add" says what it adds.
    for (const name of ["Add headline", "Add description"]) expect(await dialog.getByRole("button", { name, exact: true }).count()).toBe(1);
    // What is wrong shows at every field at once, each field marked and described by its message.
    const campaignName = dialog.getByRole("textbox", { name: "Name", exact: true });
    const kept = await campaignName.inputValue();
    const dailyBudget = dialog.getByRole("spinbutton", { name: /^Daily budget/ });
    const keptBudget = await dailyBudget.inputValue();
    const description = dialog.getByRole("textbox", { name: "Description 2", exact: true });
    const keptDescription = await description.inputValue();
    await campaignName.fill("");
    await dailyBudget.fill("0");
    await description.fill("");
    const describedBy = (field: typeof campaignName) =>
      field.evaluate((input) => (input.getAttribute("aria-describedby") ?? "").split(" ").map((id) => document.getElementById(id)?.textContent ?? ""));
    for (const [field, message] of [
      [campaignName, "Enter a campaign name."],
      [dailyBudget, "Enter a positive daily budget."],
      [description, "Add at least two non-empty descriptions."],
    ] as const) {
      await expect.poll(() => field.getAttribute("aria-invalid")).toBe("true");
      expect(await describedBy(field)).toContain(message);
    }
    expect(await dialog.getByRole("textbox", { name: "Description 1", exact: true }).getAttribute("aria-invalid")).toBeNull();
    expect(await dialog.getByRole("button", { name: "Create paused" }).isDisabled()).toBe(true);
    await expectAccessible(page, "the Google Ads campaign form with its errors");
    await shot(page, "google-form-errors");
    await campaignName.fill(kept);
    await dailyBudget.fill(keptBudget);
    await description.fill(keptDescription);
    await expect.poll(() => campaignName.getAttribute("aria-invalid")).toBeNull();
    await dialog.getByRole("button", { name: "garden.png" }).click();
    await dialog.getByRole("combobox", { name: "Format" }).click();
    await page.getByRole("option", { name: "1.91:1 · 1200×628" }).click();
    await expectAccessible(page, "the Google Ads campaign form");
    await shot(page, "google-form");
    await dialog.getByRole("button", { name: "Create paused" }).click();
    await dialog.waitFor({ state: "detached" });
    await expect.poll(() => announcement(page)).toBe("Campaign Habit Garden – iOS Installs – Test created, paused.");
    const googleRow = page.locator(".mk-row", { hasText: "Habit Garden – iOS Installs – Test" });
    await googleRow.getByText("No data").waitFor();
    await googleRow.getByText("Paused").first().waitFor();
    await expectAccessible(page, "the Google Ads panel");
    await shot(page, "google-connected");

    // The choice of network stays with the project.
    expect(await page.evaluate(() => localStorage.getItem("talvoy:ad-network:demo-project-1"))).toBe("google_ads");
    expect(errors).toEqual([]);
    await page.close();
  });
});

const SIZES = [
  { name: "1480 × 960", width: 1480, height: 960, zoom: false },
  { name: "1280 × 800", width: 1280, height: 800, zoom: false },
  { name: "640 × 400 at 200 %", width: 640, height: 400, zoom: true },
] as const;

describe("the Marketing section with the keyboard alone", () => {
  for (const size of SIZES) {
    it(`connects Apple Ads, creates a campaign, opens it, changes its budget and saves at ${size.name}, the campaign card inside the window`, async () => {
      const page = await session.newPage();
      if (size.zoom) await zoomTo200(page, size.width, size.height);
      else await page.setViewportSize({ width: size.width, height: size.height });
      await page.route((url) => url.hostname !== "127.0.0.1", (route) => route.fulfill({ status: 204, body: "" }));
      await page.addInitScript(clearStorageOnce);
      const errors = collectErrors(page, "failed-requests");
      await connectNetworks(page);
      await openMarketing(page);
      const main = page.getByRole("main");

      await page.getByRole("heading", { name: "Habit Garden", level: 1 }).focus();
      await tabTo(page, "Find accounts");
      await page.keyboard.press("Enter");
      await page.getByRole("radio", { name: /Sandbox Org/ }).waitFor();
      // The account list took the place of "Find accounts": its Connect has the focus.
      await expectFocusOn(page, main.getByRole("button", { name: "Connect", exact: true }), "Connect once the accounts are found");
      await page.keyboard.press("Enter");
      await page.getByText("No campaigns yet").waitFor();
      await expectFocusOn(page, page.getByRole("button", { name: /New campaign/ }), "New campaign once connected");

      await page.keyboard.press("Enter");
      const create = page.getByRole("dialog", { name: "New campaign" });
      await create.getByRole("button", { name: "Create paused" }).waitFor();
      await tabTo(page, "Create paused");
      await page.keyboard.press("Enter");
      await create.waitFor({ state: "detached" });
      const row = page.locator(".mk-row", { hasText: "Habit Garden – App Store Search" });
      await row.waitFor();
      await expectFocusOn(page, page.getByRole("button", { name: /New campaign/ }), "New campaign after creating one");

      // Open the campaign from its name, change the budget, save: the focus is back on the name.
      const open = row.getByRole("button", { name: "Habit Garden – App Store Search" });
      await tabTo(page, "Habit Garden – App Store Search");
      await page.keyboard.press("Enter");
      const edit = page.getByRole("dialog", { name: "Habit Garden – App Store Search" });
      const budget = edit.getByRole("spinbutton", { name: "Daily budget (EUR)", exact: true });
      await budget.waitFor();
      await tabTo(page, "Daily budget (EUR)");
      await page.keyboard.press("ControlOrMeta+A");
      await page.keyboard.type("15");
      if (size.zoom) {
        await page.screenshot({ path: join(resultsDir, "marketing-keys-dialog-zoom.png") });
        expect(await tabThroughAll(page, "[role=dialog]")).toContain("Save");
      }
      await tabTo(page, "Save");
      await page.keyboard.press("Enter");
      await edit.waitFor({ state: "detached" });
      await row.getByText("€15.00/day", { exact: false }).waitFor();
      await expectFocusOn(page, open, "the campaign's name after saving");
      await press(page, "Tab", "Refresh stats");

      await page.screenshot({ path: join(resultsDir, `marketing-keys-${size.width}.png`) });
      await expectNoSidewaysScroll(page, "the Apple Ads campaigns");
      for (const name of ["Refresh stats", "Edit", "Enable"]) {
        const box = (await row.getByRole("button", { name, exact: true }).boundingBox())!;
        expect(box.x + box.width, `${name}'s right edge`).toBeLessThanOrEqual(size.width);
      }
      if (size.zoom) {
        await page.getByRole("heading", { name: "Habit Garden", level: 1 }).focus();
        const controls = await tabThroughAll(page, ".fr-project-content");
        for (const name of ["New campaign", "Refresh stats", "Edit", "Enable"]) expect(controls.some((c) => c.includes(name))).toBe(true);
      }
      expect(errors).toEqual([]);
      await page.close();
    }, scaled(120_000));
  }
});
