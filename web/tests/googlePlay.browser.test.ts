import { describe, expect, it } from "vitest";
import { join } from "node:path";
import { expectAccessible } from "./a11y";
import { collectErrors, resultsDir, startBrowser } from "./browser";
import { openDemoApp, saveGooglePlayKey } from "./demoApp";
import { expectFocusOn } from "./keyboard";
import { scaled } from "./timeScale";

const session = startBrowser({ width: 1480, height: 960 });

/** Waits until no transition runs, so colours are checked as they settle. */
const settled = (page: import("playwright-core").Page) => page.waitForFunction(() => document.getAnimations().length === 0);

describe("the Google Play views in demonstration mode", () => {
  it("connects a project, edits a language, publishes the listing and releases a bundle with a staged rollout", async () => {
    const page = await session.newPage();
    await page.route((url) => url.hostname !== "127.0.0.1", (route) => route.fulfill({ status: 204, body: "" }));
    const errors = collectErrors(page, "failed-requests");
    const shot = (name: string) => page.screenshot({ path: join(resultsDir, `google-play-${name}.png`) });

    await page.goto(`${session.address()}/`);
    await page.getByRole("button", { name: "Continue with Google" }).click();
    await page.getByRole("heading", { name: "Projects" }).waitFor();

    // A Google Play key, as the user adds it in Settings.
    await page.getByRole("button", { name: "Settings", exact: true }).click();
    await saveGooglePlayKey(page);

    // An Android project without a Google Play app yet.
    await page.getByRole("navigation", { name: "Projects" }).getByRole("button", { name: "Lumen Reader" }).click();
    await page.getByRole("navigation", { name: "Project sections" }).getByRole("button", { name: "Stores" }).click();
    await page.getByRole("combobox", { name: "Store", exact: true }).click();
    await page.getByRole("option", { name: "Google Play" }).click();
    await page.getByRole("heading", { name: "Connect to Google Play" }).waitFor();
    await page.getByRole("button", { name: "Connect", exact: true }).click();
    const connect = page.getByRole("dialog");
    await connect.getByRole("textbox", { name: "Package name" }).fill("app.demo");
    await connect.getByRole("button", { name: "Connect", exact: true }).click();
    await page.getByText("Pulled 1 language and 0 images from Google Play.").waitFor();
    // The editor and its toolbar took the place of the view that held Connect: the toolbar's first control has the focus.
    await expectFocusOn(page, page.getByRole("toolbar", { name: "Store listing" }).getByRole("button", { name: "More" }), "the editor's More after connecting");
    await settled(page);
    await expectAccessible(page, "the Google Play listing editor");
    await shot("editor");

    // Japanese has no listing yet: it needs its texts, and its status follows the edits.
    const languages = page.getByRole("complementary").filter({ hasText: "ja-JP" }).first();
    await page.getByText(/^ja-JP · Needs fixing/).first().waitFor({ state: "attached" });
    await languages.getByRole("button", { name: /Japanese/ }).click();
    await page.getByRole("heading", { name: "Japanese" }).waitFor();
    await page.getByRole("textbox", { name: "Short description" }).fill("Read in the dark.");
    await page.getByRole("textbox", { name: "Full description" }).fill("Lumen Reader keeps your books easy on the eyes at night.");
    await page.getByText(/^ja-JP · Saved/).first().waitFor({ state: "attached" });
    await expect.poll(() => page.getByRole("button", { name: "Publish" }).isEnabled()).toBe(true);
    await shot("edited");

    await page.getByRole("button", { name: "Publish" }).click();
    const publish = page.getByRole("dialog", { name: "Publish to Google Play" });
    await publish.getByText("Texts only").waitFor();
    await publish.getByText("Ready", { exact: true }).waitFor();
    await settled(page);
    await expectAccessible(page, "the Google Play publish dialog");
    await publish.getByRole("button", { name: "Check changes" }).click();
    await publish.getByText("I checked these changes").click();
    await expectAccessible(page, "the Google Play publish dialog after Check changes");
    await shot("plan");
    await publish.getByRole("button", { name: "Publish", exact: true }).click();
    await publish.getByText("Published to Google Play").waitFor({ timeout: scaled(20_000) });
    await shot("published");
    await publish.locator(".st-job-actions").getByRole("button", { name: "Close" }).click();
    await page.getByText("Published to Google Play.").waitFor();

    // Builds: the newest bundle to production for a fifth of the users, then raised from the menu.
    await page.getByRole("navigation", { name: "Project sections" }).getByRole("button", { name: "Builds" }).click();
    // The Stores section left the project on Google Play.
    expect(await page.getByRole("radiogroup", { name: "Store" }).getByRole("radio", { name: "Google Play" }).isChecked()).toBe(true);
    await page.getByRole("radiogroup", { name: "Bundle" }).waitFor();
    await page.getByRole("radiogroup", { name: "Track" }).locator("label", { hasText: /^Production$/ }).click();
    await page.getByRole("radiogroup", { name: "Rollout" }).locator("label", { hasText: /^20%$/ }).click();
    await shot("release");
    await expectAccessible(page, "the Google Play release panel");
    // Each track's console link is named after its track.
    const consoleLinks = await page.getByRole("button", { name: /^Open in Play Console/ }).evaluateAll((buttons) => buttons.map((b) => b.getAttribute("aria-label")));
    expect(consoleLinks).toEqual(["Production", "Open testing", "Closed testing", "Internal testing"].map((t) => `Open in Play Console: ${t}`));
    await page.getByRole("button", { name: "Send to Production" }).click();
    const confirmSend = page.getByRole("dialog", { name: /^Send .* to Production\?$/ });
    await confirmSend.getByRole("button", { name: "Send", exact: true }).click();
    await page.getByText(/sent to Production\.$/).waitFor();
    // The confirmation's opener was drawn again for the new release, with nothing left to send:
    // it is disabled, and keeps the focus it had, marked so, under the tooltip that says why.
    const sendAgain = page.getByRole("button", { name: "Send to Production" });
    await expect.poll(() => sendAgain.isDisabled()).toBe(true);
    await expectFocusOn(page, sendAgain, "Send to Production after sending");
    expect(await sendAgain.getAttribute("aria-disabled")).toBe("true");
    await page.getByRole("button", { name: "Rollout" }).click();
    await page.getByRole("menuitem", { name: "Raise to 50%" }).click();
    await page.getByRole("dialog", { name: "Raise to 50%?" }).getByRole("button", { name: "Confirm" }).click();
    await page.getByText(/raise to 50%\.$/).waitFor();
    await page.getByRole("listitem", { name: "Production" }).getByText("50%").waitFor();
    await expectFocusOn(page, page.getByRole("button", { name: "Rollout" }), "the Rollout menu's button after raising");
    await shot("rollout");

    expect(errors).toEqual([]);
    await page.close();
  }, scaled(150_000));

  it("judges no listing before the first Refresh has loaded it, and judges it once loaded", async () => {
    const page = await session.newPage();
    const errors = collectErrors(page, "failed-requests");
    // Habit Garden is linked to its Google Play app, whose listing was never loaded.
    await openOnGooglePlay(page, "Habit Garden");
    await page.getByText("Next: click Refresh to load the listing from Google Play.").waitFor();
    const checks = page.getByRole("region", { name: "Checks" });
    await checks.getByText("Not loaded yet. The checks start once Refresh has loaded the listing.").waitFor();
    const languages = page.getByRole("navigation", { name: "Languages" });
    await expect.poll(() => languages.getByText(/ · /).allTextContents()).toEqual(["en-US · Not loaded", "de-DE · Not loaded", "fr-FR · Not loaded"]);
    expect(await page.getByText("Short description is required").count()).toBe(0);
    expect(await page.locator(".tv-field-error").count()).toBe(0);
    // Nor do the counters of the empty texts turn red before there is a listing to judge.
    expect(await page.getByText("0/80").getAttribute("data-bad")).not.toBe("true");
    await page.screenshot({ path: join(resultsDir, "google-play-not-loaded.png") });
    await expectAccessible(page, "the Google Play editor before its first Refresh");

    await page.getByRole("button", { name: "Refresh", exact: true }).click();
    await page.getByText("Pulled 1 language and 0 images from Google Play.").waitFor();
    await checks.getByText("All fields ready").waitFor();
    await expect.poll(() => languages.getByText(/^en-US · /).allTextContents()).toEqual(["en-US · Saved"]);
    expect(errors).toEqual([]);
    await page.close();
  }, scaled(120_000));

  it("lists nothing to publish right after a Refresh that found the listing in sync, before and after Check changes", async () => {
    const page = await session.newPage();
    const errors = collectErrors(page, "failed-requests");
    await connectLumenReader(page);
    await page.getByRole("button", { name: "Refresh", exact: true }).click();
    await page.getByText("Pulled 1 language and 0 images from Google Play.").waitFor();
    await page.getByRole("region", { name: "Changes vs Google Play" }).getByText("In sync").waitFor();

    await page.getByRole("button", { name: "Publish" }).click();
    const publish = page.getByRole("dialog", { name: "Publish to Google Play" });
    const changes = publish.getByRole("region", { name: "Changes" });
    await changes.getByText("Keep current texts").waitFor();
    expect(await changes.getByText("Update texts").count()).toBe(0);
    await page.screenshot({ path: join(resultsDir, "google-play-in-sync-changes.png") });
    await publish.getByRole("button", { name: "Check changes" }).click();
    await changes.getByText("Everything on Google Play already matches. Nothing to send.").waitFor();
    expect(await publish.getByRole("button", { name: "Nothing to publish" }).isDisabled()).toBe(true);
    await page.screenshot({ path: join(resultsDir, "google-play-in-sync-plan.png") });
    expect(errors).toEqual([]);
    await page.close();
  }, scaled(120_000));
});

/** Signs in, adds a Google Play key in Settings and opens the project's Stores section on Google Play. */
async function openOnGooglePlay(page: import("playwright-core").Page, project: string) {
  await openDemoApp(page, session.address());
  await page.getByRole("button", { name: "Continue with Google" }).click();
  await page.getByRole("button", { name: "Settings", exact: true }).click();
  await saveGooglePlayKey(page);
  await page.getByRole("navigation", { name: "Projects" }).getByRole("button", { name: project }).click();
  await page.getByRole("navigation", { name: "Project sections" }).getByRole("button", { name: "Stores" }).click();
  await page.getByRole("combobox", { name: "Store", exact: true }).click();
  await page.getByRole("option", { name: "Google Play" }).click();
}

/** Connects Lumen Reader's Stores section to a Google Play app; connecting loads its listing. */
async function connectLumenReader(page: import("playwright-core").Page) {
  await openOnGooglePlay(page, "Lumen Reader");
  await page.getByRole("button", { name: "Connect", exact: true }).click();
  const connect = page.getByRole("dialog");
  await connect.getByRole("textbox", { name: "Package name" }).fill("app.demo");
  await connect.getByRole("button", { name: "Connect", exact: true }).click();
  await page.getByText("Pulled 1 language and 0 images from Google Play.").waitFor();
}
