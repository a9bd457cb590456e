import { describe, expect, it } from "vitest";
import { join } from "node:path";
import { expectAccessible } from "./a11y";
import { collectErrors, resultsDir, startBrowser } from "./browser";
import { openDemoApp, saveAppStoreKey } from "./demoApp";
import { expectFocusOn, expectNoSidewaysScroll, press, tabThroughAll, tabTo, zoomTo200 } from "./keyboard";
import { scaled } from "./timeScale";

const session = startBrowser({ width: 1440, height: 900 });

describe("the Builds section in demonstration mode", () => {
  it("sends the App Store version to review and uploads a build to the end", async () => {
    const page = await session.newPage();
    await page.route((url) => url.hostname !== "127.0.0.1", (route) => route.fulfill({ status: 204, body: "" }));
    const errors = collectErrors(page, "failed-requests");
    await page.goto(`${session.address()}/`);
    await page.getByRole("button", { name: "Continue with Google" }).click();
    await page.getByRole("heading", { name: "Projects" }).waitFor();

    // An App Store Connect key, as the user adds it in Settings.
    await page.getByRole("button", { name: "Settings", exact: true }).click();
    await saveAppStoreKey(page, "ABC1234567", "69a6de70-03db-47e3-e053-5b8c7c11a4d1");

    await page.getByRole("navigation", { name: "Projects" }).getByRole("button", { name: "Habit Garden" }).click();
    await page.getByRole("navigation", { name: "Project sections" }).getByRole("button", { name: "Builds" }).click();
    const builds = page.getByRole("radiogroup", { name: "Build" });
    await builds.waitFor();
    await page.getByText("Processing").first().waitFor();
    await expectAccessible(page, "the App Store release panel");
    await page.screenshot({ path: join(resultsDir, "release-draft.png") });

    await page.getByRole("button", { name: "Send to review" }).click();
    const dialog = page.getByRole("dialog", { name: "Send to review" });
    await dialog.waitFor();
    await expectAccessible(page, "the send to review dialog");
    await dialog.getByRole("button", { name: "Send", exact: true }).click();
    await page.getByText("1.4.0 is waiting for App Review.").waitFor();
    await page.getByRole("button", { name: "Cancel review" }).waitFor();
    await page.screenshot({ path: join(resultsDir, "release-waiting.png") });

    await page.getByRole("button", { name: "More" }).click();
    await page.getByRole("menuitem", { name: "Upload build…" }).click();
    const upload = page.getByRole("dialog", { name: "Upload build" });
    await upload.getByRole("radiogroup", { name: "Build file" }).waitFor();
    await expectAccessible(page, "the upload dialog");
    await upload.getByRole("button", { name: "Upload", exact: true }).click();
    await upload.locator(".ps-progress-title").filter({ hasText: /^Uploaded$/ }).waitFor({ timeout: scaled(30_000) });
    // Its live region spoke the ending alone.
    expect(await upload.locator("[aria-live]").allTextContents()).toEqual(["Uploaded"]);
    expect(await upload.getByText("Apple processes it for a few minutes. It shows up in the list, ready to send.").count()).toBe(1);
    await page.screenshot({ path: join(resultsDir, "release-uploaded.png") });
    await upload.getByRole("button", { name: "Done" }).click();

    expect(errors).toEqual([]);
    await page.close();
  }, scaled(120_000));
});

describe("the Builds section when App Store Connect fails", () => {
  it("shows the failed status in its place, keeps the rest working and recovers on Try again", async () => {
    const page = await session.newPage();
    const errors = collectErrors(page, "failed-requests");
    await page.goto(`${session.address()}/tests/pages/project.html?view=release&releaseFails`);
    const failed = page.getByRole("alert").filter({ hasText: "The App Store status could not load" });
    await failed.getByText("App Store Connect 404: The specified resource does not exist").waitFor();
    await page.screenshot({ path: join(resultsDir, "release-failed-status.png") });
    await expectAccessible(page, "the App Store panel with a failed status");

    // The toolbar, its menu and the store switcher keep working beside the failure.
    await page.getByRole("button", { name: "More" }).click();
    await page.getByRole("menuitem", { name: "Upload build…" }).waitFor();
    await page.keyboard.press("Escape");
    const store = page.getByRole("radiogroup", { name: "Store" });
    await store.getByText("Google Play", { exact: true }).click();
    await page.getByText("Connect to Google Play").waitFor();
    await store.getByText("App Store", { exact: true }).click();
    await failed.waitFor();

    await failed.getByRole("button", { name: "Try again" }).click();
    await failed.getByText("App Store Connect 404: The specified resource does not exist").waitFor();
    await page.evaluate(() => window.projectTest.releaseWorks());
    await failed.getByRole("button", { name: "Try again" }).click();
    await page.getByRole("radiogroup", { name: "Build" }).waitFor();
    expect(await failed.count()).toBe(0);
    expect(errors).toEqual([]);
    await page.close();
  }, scaled(120_000));
});

describe("the Builds section after a restart", () => {
  it("shows the upload a killed run left behind with its failure and retries it to the end", async () => {
    const page = await session.newPage();
    const errors = collectErrors(page, "failed-requests");
    await page.goto(`${session.address()}/tests/pages/project.html?view=release&leftUpload`);
    const jobs = page.getByRole("region", { name: "Jobs" });
    const failed = jobs.getByRole("alert").filter({ hasText: "Uploading 1.3 (8)" });
    await failed.getByText("The upload stopped when Talvoy closed. Retry to send the build again.").waitFor();
    await page.screenshot({ path: join(resultsDir, "release-left-upload.png") });
    await expectAccessible(page, "the App Store panel with an earlier upload");

    await failed.getByRole("button", { name: "Retry" }).click();
    await jobs.getByRole("progressbar", { name: "Uploading 1.3 (8)" }).waitFor();
    // Its end is confirmed as a first upload's is, until dismissed.
    const done = jobs.getByRole("status").filter({ hasText: "1.3 (8)" });
    await done.getByText("Apple processes it for a few minutes. It shows up in the list, ready to send.").waitFor();
    await done.getByRole("button", { name: "Dismiss" }).click();
    await jobs.waitFor({ state: "detached" });
    await expect
      .poll(() => page.evaluate(async () => ((await window.projectTest.runs()) as { status: string }[]).map((r) => r.status)))
      .toEqual(["completed"]);
    expect(errors).toEqual([]);
    await page.close();
  }, scaled(120_000));
});

describe("the Builds section after a retried bundle upload", () => {
  it("reads Google Play again once the retry finished: the new bundle chosen, its draft on the track, the upload confirmed", async () => {
    const page = await session.newPage();
    const errors = collectErrors(page, "failed-requests");
    await page.goto(`${session.address()}/tests/pages/project.html?view=release&leftBundle`);
    await page.getByRole("radiogroup", { name: "Store" }).getByText("Google Play", { exact: true }).click();
    const jobs = page.getByRole("region", { name: "Jobs" });
    const failed = jobs.getByRole("alert").filter({ hasText: "Uploading Tide.aab" });
    await failed.getByText("Google Play 503: The service is currently unavailable.").waitFor();
    const bundles = page.getByRole("radiogroup", { name: "Bundle" });
    await expect.poll(() => bundles.getByRole("radio", { name: /Version code 1/ }).isChecked()).toBe(true);
    await page.screenshot({ path: join(resultsDir, "release-left-bundle.png") });

    await failed.getByRole("button", { name: "Retry" }).click();
    // The retried upload's end is confirmed as a first upload's is, with what Google Play now holds.
    const done = jobs.getByRole("status").filter({ hasText: "Tide.aab" });
    await done.getByText("Uploaded", { exact: true }).waitFor();
    await done.getByText("Version code 2 is saved as a draft on Internal testing. Send it when you are ready.").waitFor();
    await expect.poll(() => bundles.getByRole("radio", { name: /Version code 2/ }).isChecked()).toBe(true);
    await expect.poll(() => page.getByRole("listitem", { name: "Internal testing" }).innerText()).toContain("Version code 1 · Draft: Version code 2");
    await page.screenshot({ path: join(resultsDir, "release-bundle-retried.png") });
    await expectAccessible(page, "the Google Play panel after a retried upload");
    await expect
      .poll(() => page.evaluate(async () => ((await window.projectTest.runs()) as { _id: string; status: string }[]).find((r) => r._id === "run-left-bundle")?.status))
      .toBe("completed");
    expect(errors).toEqual([]);
    await page.close();
  }, scaled(120_000));
});

describe("the Builds section with the keyboard alone", () => {
  for (const zoom of [false, true]) {
    it(`switches the store, sends the version to review and cancels the review${zoom ? " at 640 × 400 and 200 % zoom" : ""}, the focus never on the page body`, async () => {
      const page = await session.newPage();
      if (zoom) await zoomTo200(page);
      const errors = collectErrors(page, "failed-requests");
      await openDemoApp(page, session.address());
      await page.getByRole("button", { name: "Continue with Google" }).click();
      await page.getByRole("button", { name: "Settings", exact: true }).click();
      await saveAppStoreKey(page, "ABC1234567", "69a6de70-03db-47e3-e053-5b8c7c11a4d1");
      await page.getByRole("navigation", { name: "Projects" }).getByRole("button", { name: "Habit Garden" }).click();
      await page.getByRole("navigation", { name: "Project sections" }).getByRole("button", { name: "Builds" }).click();
      await page.getByRole("radiogroup", { name: "Build" }).waitFor();

      // The store switch: an arrow changes the store and keeps the focus on the radio it chose.
      const store = page.getByRole("radiogroup", { name: "Store" });
      await page.getByRole("heading", { name: "Habit Garden", level: 1 }).focus();
      await tabTo(page, /^App Store/);
      await press(page, "ArrowRight", /^Google Play/);
      await page.getByText("Connect to Google Play").waitFor();
      await expectFocusOn(page, store.getByRole("radio", { name: "Google Play" }), "the Google Play radio");
      await press(page, "ArrowLeft", /^App Store/);
      await page.getByRole("radiogroup", { name: "Build" }).waitFor();
      await expectFocusOn(page, store.getByRole("radio", { name: "App Store" }), "the App Store radio");

      // Send to review: Escape gives the focus back to the button, sending moves it to the review's "Cancel review".
      const send = page.getByRole("button", { name: "Send to review" });
      await tabTo(page, "Send to review");
      await page.keyboard.press("Enter");
      const dialog = page.getByRole("dialog", { name: "Send to review" });
      await expectFocusOn(page, dialog, "the send to review dialog");
      if (zoom) {
        await page.screenshot({ path: join(resultsDir, "release-keys-send-zoom.png") });
        expect(await tabThroughAll(page, "[role=dialog]")).toContain("Send");
      }
      await press(page, "Escape", "Send to review");
      await dialog.waitFor({ state: "detached" });
      await expectFocusOn(page, send, "Send to review after Escape");
      await page.keyboard.press("Enter");
      await tabTo(page, "Send");
      await page.keyboard.press("Enter");
      await page.getByText("1.4.0 is waiting for App Review.").waitFor();
      const cancelReview = page.getByRole("button", { name: "Cancel review" });
      await expectFocusOn(page, cancelReview, "Cancel review, which took the place of Send to review");

      // Cancelling the review asks first (its confirmation has the focus), then the draft's Send to review has it.
      await page.keyboard.press("Enter");
      const ask = page.getByRole("dialog", { name: "Cancel the review?" });
      await expectFocusOn(page, ask.getByRole("button", { name: "Cancel review" }), "the confirmation's Cancel review");
      await press(page, "Escape", "Cancel review");
      await expectFocusOn(page, cancelReview, "Cancel review after keeping the review");
      await page.keyboard.press("Enter");
      await ask.getByRole("button", { name: "Cancel review" }).waitFor();
      await page.keyboard.press("Enter");
      await page.getByText("Review cancelled.").waitFor();
      await expectFocusOn(page, send, "Send to review once the review is cancelled");

      if (zoom) {
        await page.screenshot({ path: join(resultsDir, "release-keys-zoom.png") });
        await expectNoSidewaysScroll(page, "the Builds section");
        await page.getByRole("heading", { name: "Habit Garden", level: 1 }).focus();
        const controls = await tabThroughAll(page, ".fr-project-content");
        for (const name of ["More", "Send to review"]) expect(controls).toContain(name);
        expect(controls.some((name) => name.startsWith("App Store"))).toBe(true);
      }
      expect(errors).toEqual([]);
      await page.close();
    }, scaled(120_000));
  }
});
