import { describe, expect, it } from "vitest";
import { join } from "node:path";
import type { Page } from "playwright-core";
import { expectAccessible } from "./a11y";
import { collectErrors, resultsDir, startBrowser, waitForStillPage } from "./browser";
import { openStoreMedia } from "./demoApp";
import { endTyping } from "./designerPage";
import { clearStorageOnce, expectFocusOn, expectFocusWithin, expectNoSidewaysScroll, press, tabThroughAll, zoomTo200 } from "./keyboard";
import { scaled } from "./timeScale";

const session = startBrowser({ width: 1280, height: 800 });

/**
 * A page of the demonstration mode with the sign-in view shown; nothing leaves the machine. The
 * pages share one browser profile: what an earlier test left in local storage is cleared first.
 */
async function openApp(page: Page) {
  await page.addInitScript(clearStorageOnce);
  await page.route((url) => url.hostname !== "127.0.0.1", (route) => route.fulfill({ status: 204, body: "" }));
  await page.goto(`${session.address()}/`);
  await page.getByRole("heading", { name: "Sign in" }).waitFor();
}

async function signIn(page: Page) {
  await page.getByRole("button", { name: "Continue with Google" }).click();
  await page.locator(".fr-grid").getByText("Habit Garden").waitFor();
}

describe("the accessibility check", () => {
  it("fails on a violation, naming the rule and the element", async () => {
    const page = await session.newPage();
    const fixture = (body: string) => `<!doctype html><html lang="en"><title>Fixture</title><main><h1>Fixture</h1>${body}</main></html>`;
    await page.setContent(fixture(`<button></button><p style="color:#ccc">faint</p>`));
    const failure = await expectAccessible(page, "the fixture").then(
      () => null,
      (e: unknown) => String(e),
    );
    expect(failure).toContain("Accessibility violations in the fixture");
    expect(failure).toMatch(/button-name .*\n {2}at \["button"\]/);
    expect(failure).toContain("color-contrast");
    // A name that leaves out the visible words (WCAG 2.1 A) fails as well.
    await page.setContent(fixture(`<button aria-label="Ad network">Apple Ads</button>`));
    expect(await expectAccessible(page, "the fixture").then(() => "", String)).toContain("label-content-name-mismatch");
    await page.setContent(fixture(`<button>Named</button>`));
    await expectAccessible(page, "the fixed fixture");
    await page.close();
  });
});

describe("accessibility of the frame in demonstration mode", () => {
  it("finds no violation on any view, menu or dialog, and gives the focus back to what opened each dialog", async () => {
    const page = await session.newPage();
    const errors = collectErrors(page, "failed-requests");
    await openApp(page);
    await expectAccessible(page, "the sign-in view");
    await signIn(page);
    await expectFocusOn(page, page.getByRole("heading", { name: "Projects" }), "the projects heading after signing in");
    await expectAccessible(page, "the projects list");

    const account = page.getByRole("button", { name: "Demo User" });
    await account.click();
    await page.getByRole("menu").waitFor();
    await expectAccessible(page, "the account menu");
    await page.getByRole("menuitem", { name: "Send feedback" }).click();
    const feedback = page.getByRole("dialog", { name: "Send feedback" });
    await expectAccessible(page, "the feedback dialog");
    await feedback.getByRole("textbox", { name: "Message" }).fill("Half a thought");
    const cancelFeedback = feedback.getByRole("button", { name: "Cancel" });
    await cancelFeedback.click();
    const discard = page.getByRole("dialog", { name: "Discard changes" });
    await discard.waitFor();
    await expectAccessible(page, "the discard dialog");
    await discard.getByRole("button", { name: "Cancel" }).click();
    await expectFocusOn(page, cancelFeedback, "the feedback dialog's Cancel after keeping the text");
    await cancelFeedback.click();
    await discard.getByRole("button", { name: "Discard" }).click();
    await expectFocusOn(page, account, "the account button after the feedback dialog");
    await account.click();
    await page.getByRole("menuitem", { name: "Send feedback" }).click();
    await feedback.getByRole("textbox", { name: "Message" }).fill("The new tabs read well.");
    await feedback.getByRole("button", { name: "Send" }).click();
    await feedback.getByText("Thank you!").waitFor();
    await expectAccessible(page, "the feedback dialog once sent");
    await feedback.getByRole("button", { name: "Close", exact: true }).last().click();
    await expectFocusOn(page, account, "the account button after the sent feedback");

    const newProject = page.getByRole("button", { name: "New project" }).first();
    await newProject.click();
    await page.getByRole("dialog", { name: "New project" }).waitFor();
    await expectAccessible(page, "the new-project dialog");
    await page.keyboard.press("Escape");
    await expectFocusOn(page, newProject, "New project after its dialog");

    const more = page.getByRole("button", { name: "More for Trail Notes" });
    await page.locator(".fr-card", { hasText: "Trail Notes" }).hover();
    await more.click();
    await page.getByRole("menu").waitFor();
    await expectAccessible(page, "a project card's menu");
    await page.keyboard.press("Escape");
    await expectFocusOn(page, more, "the card's More button after Escape");
    for (const [item, title] of [
      ["Rename…", "Rename project"],
      ["Delete project…", "Delete project"],
    ] as const) {
      await more.click();
      await page.getByRole("menuitem", { name: item }).click();
      await page.getByRole("dialog", { name: title }).waitFor();
      await expectAccessible(page, `the dialog ${title}`);
      await page.getByRole("dialog", { name: title }).getByRole("button", { name: "Cancel" }).click();
      await expectFocusOn(page, more, `the card's More button after ${title}`);
    }

    await page.locator(".fr-grid").getByRole("button", { name: /^Trail Notes/ }).press("Enter");
    await expectFocusOn(page, page.getByRole("heading", { name: "Trail Notes", level: 1 }), "the project's heading after opening it");
    await expectAccessible(page, "the project view");

    await account.click();
    await page.getByRole("menuitem", { name: "Account" }).click();
    await expectFocusOn(page, page.getByRole("heading", { name: "Account", level: 1 }), "the account heading");
    await expectAccessible(page, "the account page");
    const deleteButton = page.getByRole("button", { name: "Delete", exact: true });
    await deleteButton.click();
    const deleteAccount = page.getByRole("dialog", { name: "Delete account" });
    await deleteAccount.getByText("Type DELETE to confirm").waitFor();
    await expectAccessible(page, "the delete-account dialog");
    await deleteAccount.getByRole("button", { name: "Cancel" }).click();
    await expectFocusOn(page, deleteButton, "the account page's Delete after cancelling");

    await page.getByRole("button", { name: "Settings", exact: true }).click();
    await expectFocusOn(page, page.getByRole("heading", { name: "Settings", level: 1 }), "the settings heading");
    const sections = page.getByRole("complementary", { name: "Integrations" });
    for (const section of ["MCP", "App Store Connect", "Google Play", "Google Ads", "Apple Search Ads"]) {
      const item = sections.getByRole("button", { name: new RegExp(`^${section}`) });
      await item.click();
      await expect.poll(() => item.getAttribute("aria-current")).toBe("page");
      await expectAccessible(page, `the settings section ${section}`);
      if (section === "App Store Connect") {
        const keyType = page.getByRole("combobox", { name: "Key type" });
        await keyType.click();
        await page.getByRole("listbox", { name: "Key type" }).waitFor();
        await expectAccessible(page, "the open key type list");
        await page.keyboard.press("Escape");
        const guide = page.getByRole("button", { name: "Setup guide" });
        await guide.click();
        await page.getByRole("dialog").waitFor();
        await expectAccessible(page, "the App Store Connect setup guide");
        await page.keyboard.press("Escape");
        await expectFocusOn(page, guide, "the setup guide button");
      }
    }

    // Apple Search Ads: connect with a generated key, then ask to disconnect.
    await page.getByRole("button", { name: "Generate key" }).click();
    await page.getByRole("textbox", { name: "Public key" }).waitFor();
    await page.getByRole("textbox", { name: "Client ID" }).fill("SEARCHADS.client");
    await page.getByRole("textbox", { name: "Team ID" }).fill("SEARCHADS.team");
    await page.getByRole("textbox", { name: "Key ID" }).fill("key-1");
    await page.getByRole("button", { name: "Connect", exact: true }).click();
    const disconnect = page.getByRole("button", { name: "Disconnect" });
    await disconnect.click();
    const ask = page.getByRole("dialog", { name: "Disconnect Apple Ads?" });
    await ask.waitFor();
    await expectAccessible(page, "the disconnect dialog");
    await ask.getByRole("button", { name: "Cancel" }).click();
    await expectFocusOn(page, disconnect, "Disconnect after cancelling");

    expect(errors).toEqual([]);
    await page.close();
  }, scaled(120_000));

  it("can be walked with the keyboard alone, every stop showing its focus", async () => {
    const page = await session.newPage();
    await openApp(page);
    for (const name of ["Continue with Apple", "Continue with Google", "Continue with GitHub", "Terms", "Privacy Policy"]) await press(page, "Tab", name);
    await press(page, "Shift+Tab", "Terms");
    await press(page, "Shift+Tab", "Continue with GitHub");
    await press(page, "Shift+Tab", "Continue with Google");
    await page.keyboard.press("Enter");
    await expectFocusOn(page, page.getByRole("heading", { name: "Projects" }), "the projects heading");
    await page.locator(".fr-grid").getByText("Habit Garden").waitFor();

    await press(page, "Tab", "New project");
    await press(page, "Tab", "Search");
    await press(page, "Tab", /^Habit Garden/);
    await press(page, "Tab", "More for Habit Garden");
    await page.keyboard.press("Enter");
    await page.getByRole("menu").waitFor();
    await expectFocusOn(page, page.getByRole("menuitem", { name: "Open project" }), "the menu's first item");
    await press(page, "ArrowDown", "Store Media");
    await press(page, "Escape", "More for Habit Garden");
    await press(page, "Shift+Tab", /^Habit Garden/);
    await page.keyboard.press("Enter");
    await expectFocusOn(page, page.getByRole("heading", { name: "Habit Garden", level: 1 }), "the project's heading");

    await press(page, "Tab", "General");
    await press(page, "Tab", "Stores");
    await press(page, "Shift+Tab", "General");
    await press(page, "Shift+Tab", "App icon");
    await press(page, "Shift+Tab", "Back to projects");
    await press(page, "Shift+Tab", "Demo User demo@example.com");
    await press(page, "Shift+Tab", "Settings");
    await press(page, "Shift+Tab", "Trail Notes");
    await press(page, "Shift+Tab", "Studio Timer");
    await press(page, "Shift+Tab", "Pocket Ledger");
    await press(page, "Shift+Tab", "Lumen Reader");
    await press(page, "Shift+Tab", "Habit Garden");
    await press(page, "Shift+Tab", "Projects");
    await press(page, "Shift+Tab", "Talvoy");
    await press(page, "Shift+Tab", "Collapse sidebar");

    await page.getByRole("button", { name: "Settings", exact: true }).focus();
    await page.keyboard.press("Enter");
    await expectFocusOn(page, page.getByRole("heading", { name: "Settings", level: 1 }), "the settings heading");
    await press(page, "Tab", "MCP");
    await press(page, "Tab", /^App Store Connect/);
    await page.keyboard.press("Enter");
    await press(page, "Tab", /^Google Play/);
    await press(page, "Tab", /^Google Ads/);
    await press(page, "Tab", /^Apple Search Ads/);
    await press(page, "Tab", "Setup guide");
    await press(page, "Tab", "Name");
    await press(page, "Tab", /^Pick Team unless/);
    await press(page, "Tab", "Key type");

    const account = page.getByRole("button", { name: "Demo User" });
    await account.focus();
    await page.keyboard.press("Enter");
    await expectFocusOn(page, page.getByRole("menuitem", { name: "Account" }), "the account menu's first item");
    await press(page, "ArrowDown", "Privacy");
    await press(page, "ArrowDown", "Send feedback");
    await page.keyboard.press("Enter");
    await expectFocusOn(page, page.getByRole("textbox", { name: "Message" }), "the feedback text");
    await press(page, "Tab", "Cancel");
    await press(page, "Tab", "Close");
    await press(page, "Tab", "Bug");
    await press(page, "ArrowRight", "Idea");
    await press(page, "Tab", "Message");
    await page.keyboard.press("Escape");
    await expectFocusOn(page, account, "the account button after the dialog");
    await page.screenshot({ path: join(resultsDir, "keyboard-walk-end.png") });
    await page.close();
  }, scaled(120_000));
});

describe("the focus after confirming, cancelling and deleting", () => {
  it("stays on the opener or its successor, never the page body", async () => {
    const page = await session.newPage();
    const errors = collectErrors(page, "failed-requests");
    await openApp(page);
    await signIn(page);

    // Deleting a project removes its card with the More button that opened the dialog: the
    // focus goes on to the card that followed it.
    const grid = page.locator(".fr-grid");
    const cards = async () =>
      (await grid.getByRole("button", { name: /^More for / }).evaluateAll((bs) => bs.map((b) => b.getAttribute("aria-label")))).map((n) => n!.replace("More for ", ""));
    const before = await cards();
    const doomed = before[1]!;
    const following = before[2]!;
    await grid.locator(".fr-card", { has: page.getByRole("button", { name: `More for ${doomed}` }) }).hover();
    await page.getByRole("button", { name: `More for ${doomed}` }).click();
    await page.getByRole("menuitem", { name: "Delete project…" }).click();
    const dialog = page.getByRole("dialog", { name: "Delete project" });
    await dialog.getByRole("textbox").fill(doomed);
    await dialog.getByRole("button", { name: "Delete", exact: true }).click();
    await dialog.waitFor({ state: "detached" });
    expect(await cards()).not.toContain(doomed);
    await expectFocusWithin(page, grid.locator(".fr-card", { has: page.getByRole("button", { name: `More for ${following}` }) }), `the card of ${following}`);

    // Disconnecting swaps the connected form for the empty one: the focus stays in the section.
    await page.getByRole("button", { name: "Settings", exact: true }).click();
    await page.getByRole("complementary", { name: "Integrations" }).getByRole("button", { name: /^Apple Search Ads/ }).click();
    await page.getByRole("button", { name: "Generate key" }).click();
    await page.getByRole("textbox", { name: "Client ID" }).fill("SEARCHADS.client");
    await page.getByRole("textbox", { name: "Team ID" }).fill("SEARCHADS.team");
    await page.getByRole("textbox", { name: "Key ID" }).fill("key-1");
    await page.getByRole("button", { name: "Connect", exact: true }).click();
    await page.getByRole("button", { name: "Disconnect" }).click();
    await page.getByRole("dialog", { name: "Disconnect Apple Ads?" }).getByRole("button", { name: "Disconnect" }).click();
    await page.getByRole("main").getByText("Apple Ads disconnected.").waitFor();
    // Connect, disabled until a key is given, stands where Disconnect was: the control after it takes the focus.
    expect(await expectFocusWithin(page, page.getByRole("main"), "the settings")).toBe("Setup guide");

    // Controls whose view re-renders them on a change keep the focus: the Ad network select and
    // the Builds store switch.
    await page.getByRole("navigation", { name: "Projects" }).getByRole("button", { name: "Habit Garden" }).click();
    const sections = page.getByRole("navigation", { name: "Project sections" });
    await sections.getByRole("button", { name: "Marketing" }).click();
    const network = page.getByRole("combobox", { name: "Ad network", exact: true });
    await network.focus();
    await page.keyboard.press("Enter");
    await page.keyboard.press("ArrowDown");
    await page.keyboard.press("Enter");
    await expect.poll(() => network.innerText()).toBe("Google Ads");
    await expectFocusOn(page, network, "the Ad network select after choosing");
    await sections.getByRole("button", { name: "Builds" }).click();
    const store = page.getByRole("radiogroup", { name: "Store" });
    expect(await store.getByRole("radio", { name: "App Store" }).isChecked()).toBe(true);
    await store.getByRole("radio", { name: "App Store" }).focus();
    await page.keyboard.press("ArrowRight");
    await expect.poll(() => store.getByRole("radio", { name: "Google Play" }).isChecked()).toBe(true);
    await expectFocusOn(page, store.getByRole("radio", { name: "Google Play" }), "the store switch after an arrow key");

    expect(errors).toEqual([]);
    await page.close();
  });
});

/** The controls that open a list or a menu. */
const POPUP_OPENERS = "[role=combobox]:not([disabled]), button[aria-haspopup=listbox]:not([disabled]), button[aria-haspopup=menu]:not([disabled])";

/**
 * Opens, one at a time, the list or menu of every shown control inside `scope` (a selector) that
 * opens one, checks the whole page with it open, and closes it with Escape; an open list must be
 * named as its control (less the value a control's name may add). Answers "<where>: <name>" for each.
 */
async function openEveryPopup(page: Page, scope: string, where: string): Promise<string[]> {
  const openers = page.locator(scope).locator(POPUP_OPENERS);
  const opened: string[] = [];
  const count = await openers.count();
  for (let i = 0; i < count; i++) {
    const opener = openers.nth(i);
    if (!(await opener.isVisible())) continue;
    const name = (await opener.getAttribute("aria-label")) ?? (await opener.evaluate((el) => Array.from((el as HTMLButtonElement).labels ?? [], (l) => l.textContent).join(" ") || el.textContent || ""));
    const menu = (await opener.getAttribute("aria-haspopup")) === "menu" && (await opener.getAttribute("role")) !== "combobox";
    await opener.click();
    const popup = page.getByRole(menu ? "menu" : "listbox");
    await popup.waitFor();
    if (!menu) expect((await popup.getAttribute("aria-label")) ?? "", `${where}: ${name}`).toBe(name.replace(/: .*$/, ""));
    await expectAccessible(page, `${where} with the ${menu ? "menu" : "list"} "${name}" open`);
    opened.push(`${where}: ${name}`);
    await page.keyboard.press("Escape");
    await popup.waitFor({ state: "detached" });
  }
  return opened;
}

describe("every list and menu of the project sections, open", () => {
  it("names each open list as its control and finds no violation with any list or menu open", async () => {
    const page = await session.newPage();
    const errors = collectErrors(page, "failed-requests");
    await openApp(page);
    await signIn(page);
    await page.locator(".fr-grid").getByText("Habit Garden").click();
    const bar = page.getByRole("navigation", { name: "Project sections" });
    const opened: string[] = [];
    for (const section of ["General", "Stores", "Builds", "Store Media", "3D Studio", "Logo", "Splash", "Marketing", "Pages"]) {
      await bar.getByRole("button", { name: section, exact: true }).click();
      await expect.poll(() => bar.getByRole("button", { name: section, exact: true }).getAttribute("aria-current")).toBe("page");
      // The section's reads are in before its lists are opened.
      await waitForStillPage(page);
      opened.push(...(await openEveryPopup(page, "main", section)));
    }
    expect(opened.length).toBeGreaterThan(5);
    expect(errors).toEqual([]);
    await page.close();
  }, scaled(240_000));

  it("finds no violation with a list or menu of the designer open: its toolbar's, the artboard's, a text's (Font and Font weight among them) and a shape's", async () => {
    const page = await session.newPage();
    const errors = collectErrors(page, "failed-requests");
    await openStoreMedia(page, session.address());
    const opened = await openEveryPopup(page, "main", "the designer");
    await page.getByRole("button", { name: "Text", exact: true }).click();
    await endTyping(page);
    await page.locator("aside[aria-label=Inspector]").getByText("Type", { exact: true }).waitFor();
    opened.push(...(await openEveryPopup(page, "aside[aria-label=Inspector]", "the text inspector")));
    await page.getByRole("button", { name: "Shape", exact: true }).click();
    await page.getByRole("menu", { name: "Shapes" }).getByRole("menuitem").first().click();
    await page.locator("aside[aria-label=Inspector]").getByText("Shadow", { exact: true }).waitFor();
    opened.push(...(await openEveryPopup(page, "aside[aria-label=Inspector]", "the shape inspector")));
    for (const list of ["Font", "Font weight", "Media type", "Device", "Add shadow or glow"]) expect(opened.some((o) => o.endsWith(`: ${list}`) || o.includes(`: ${list}:`)), list).toBe(true);
    expect(errors).toEqual([]);
    await page.close();
  }, scaled(240_000));
});

describe("a 1100 × 720 window", () => {
  it("shows that more project sections lie beyond the section bar's edge and scrolls to them", async () => {
    const page = await session.newPage();
    await page.setViewportSize({ width: 1100, height: 720 });
    await openApp(page);
    await signIn(page);
    await page.locator(".fr-grid").getByText("Trail Notes").click();
    const bar = page.getByRole("navigation", { name: "Project sections" });
    const pages = bar.getByRole("button", { name: "Pages" });
    const fullyShown = () =>
      pages.evaluate((tab) => {
        const r = tab.getBoundingClientRect();
        const b = tab.parentElement!.getBoundingClientRect();
        // Within half a pixel: a name that gives way leaves the bar a fractional width.
        return r.left >= b.left - 0.5 && r.right <= b.right + 0.5;
      });
    expect(await fullyShown()).toBe(false);
    const cue = page.locator(".fr-section-cue-end");
    await cue.waitFor();
    await expectAccessible(page, "the project view with a cut-off section bar");
    await page.screenshot({ path: join(resultsDir, "section-bar-1100.png") });
    await cue.click();
    await page.waitForFunction(() => document.querySelector(".fr-section-cue-start") !== null, undefined, { timeout: scaled(5000) });
    await expect.poll(fullyShown, { timeout: scaled(5000) }).toBe(true);
    await page.close();
  });
});

describe("a 1280 × 800 window at 200 % zoom", () => {
  it("lets every control of the sign-in view, the projects list, the App Store Connect form and the MCP settings be reached and seen", async () => {
    const page = await session.newPage();
    await zoomTo200(page);
    await openApp(page);
    await page.screenshot({ path: join(resultsDir, "zoom-200-sign-in.png") });
    expect(await page.evaluate(() => window.innerWidth)).toBe(640);
    await expectNoSidewaysScroll(page, "the sign-in view");
    const signInControls = await tabThroughAll(page, "main");
    expect(signInControls).toEqual(["Continue with Apple", "Continue with Google", "Continue with GitHub", "Terms", "Privacy Policy"]);
    await page.screenshot({ path: join(resultsDir, "zoom-200-sign-in-end.png") });
    // The product's half is not dropped: it follows the form.
    await page.getByRole("heading", { name: "Talvoy" }).scrollIntoViewIfNeeded();
    expect(await page.getByRole("heading", { name: "Talvoy" }).isVisible()).toBe(true);
    await expectAccessible(page, "the sign-in view at 200 % zoom");
    await page.screenshot({ path: join(resultsDir, "zoom-200-sign-in-product.png") });

    await page.getByRole("button", { name: "Continue with Google" }).click();
    await page.getByRole("heading", { name: "Projects" }).waitFor();
    expect(await page.locator(".fr-layout").getAttribute("data-collapsed")).toBe("true");
    await page.locator(".fr-grid").getByText("Habit Garden").waitFor();
    await page.screenshot({ path: join(resultsDir, "zoom-200-projects.png") });
    await expectNoSidewaysScroll(page, "the projects list");
    const listControls = await tabThroughAll(page, "main");
    for (const name of ["New project", "Search", "More for Habit Garden", "More for Trail Notes"]) expect(listControls).toContain(name);
    await page.getByRole("button", { name: "Settings", exact: true }).click();
    await expectFocusOn(page, page.getByRole("heading", { name: "Settings", level: 1 }), "the settings heading");
    await page.screenshot({ path: join(resultsDir, "zoom-200-settings.png") });
    await expectNoSidewaysScroll(page, "the settings");
    const settingsControls = await tabThroughAll(page, "main");
    for (const name of ["Setup guide", "Name", "Key type", "Key ID", "Issuer ID", "Choose .p8 file"]) expect(settingsControls).toContain(name);
    await page.getByRole("textbox", { name: "Issuer ID" }).focus();
    await page.screenshot({ path: join(resultsDir, "zoom-200-settings-form.png") });

    await page.getByRole("complementary", { name: "Integrations" }).getByRole("button", { name: "MCP" }).click();
    await page.getByText("Ready", { exact: true }).waitFor();
    await expectNoSidewaysScroll(page, "the MCP settings");
    const mcpControls = await tabThroughAll(page, "main");
    // The sample assistants are set up: their rows offer Remove access.
    for (const name of ["Enable MCP", "Remove access"]) expect(mcpControls).toContain(name);
    await page.screenshot({ path: join(resultsDir, "zoom-200-mcp.png") });
    await page.close();
  }, scaled(120_000));
});
