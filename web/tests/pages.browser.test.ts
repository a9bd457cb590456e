import { describe, expect, it } from "vitest";
import { join } from "node:path";
import type { Page } from "playwright-core";
import { expectAccessible } from "./a11y";
import { collectErrors, resultsDir, startBrowser } from "./browser";
import { clearStorageOnce, expectFocusMovedAtOnce, expectFocusOn, expectNoSidewaysScroll, focusedName, press, tabThroughAll, tabTo, zoomTo200 } from "./keyboard";
import { scaled } from "./timeScale";

const session = startBrowser({ width: 1440, height: 900 });

const shot = (page: Page, name: string) =>
  page.screenshot({ path: join(resultsDir, `pages-${name}.png`) });

async function openPages(page: Page) {
  await page.goto(`${session.address()}/`);
  await page.getByRole("button", { name: "Continue with Google" }).click();
  await page.getByRole("heading", { name: "Projects" }).waitFor();
  await page.locator(".fr-grid").getByText("Habit Garden").click();
  await page
    .getByRole("navigation", { name: "Project sections" })
    .getByRole("button", { name: "Pages" })
    .click();
  await page.getByRole("heading", { name: "Website", level: 2 }).waitFor();
}

describe("the Pages section in demonstration mode", () => {
  it("shows the website editor beside its preview, the publish review with its checks and a written document", async () => {
    const page = await session.newPage();
    await page.route(
      (url) => url.hostname !== "127.0.0.1",
      (route) => route.fulfill({ status: 204, body: "" }),
    );
    // The preview page of the page service, standing in with an empty document.
    await page.route(
      (url) =>
        url.pathname.startsWith("/preview/") && url.hostname !== "127.0.0.1",
      (route) =>
        route.fulfill({
          status: 200,
          contentType: "text/html",
          body: "<!doctype html><title>Preview</title>",
        }),
    );
    const errors = collectErrors(page, "failed-requests");
    await openPages(page);

    await page
      .locator('[data-section] input[data-field="heading"]')
      .first()
      .fill("Grow a habit a day");
    const publish = page
      .locator(".pages-website")
      .getByRole("button", { name: "Publish", exact: true });
    await expect.poll(() => publish.isEnabled()).toBe(true);
    await page.getByTitle("Website preview").waitFor();
    await expectAccessible(page, "the website editor");
    await shot(page, "website-side-by-side");

    // Dragging the first section's handle onto the second moves it there.
    const order = () =>
      page
        .locator("[data-section]")
        .evaluateAll((cards) =>
          cards.map((c) => c.querySelector("strong")?.textContent),
        );
    expect((await order()).slice(0, 2)).toEqual(["Hero", "Features"]);
    // Each section's handle and options carry the section's name.
    for (const name of ["Reorder Features. Drag, or use arrow keys to move.", "Section options: Features", "Section options: Hero"])
      expect(await page.getByRole("button", { name, exact: true }).count(), name).toBe(1);
    const handle = page
      .getByRole("button", { name: "Reorder Hero. Drag, or use arrow keys to move.", exact: true });
    const target = page.locator("[data-section]").nth(1);
    await page.locator(".pages-section-toggle").first().click();
    await target.scrollIntoViewIfNeeded();
    const from = (await handle.boundingBox())!;
    const to = (await target.boundingBox())!;
    await page.mouse.move(from.x + from.width / 2, from.y + from.height / 2);
    await page.mouse.down();
    await page.mouse.move(
      from.x + from.width / 2,
      from.y + from.height / 2 + 8,
      { steps: 2 },
    );
    await page.mouse.move(to.x + to.width / 2, to.y + to.height / 2, {
      steps: 8,
    });
    await page.mouse.up();
    await expect
      .poll(async () => (await order()).slice(0, 2))
      .toEqual(["Features", "Hero"]);
    await page.getByRole("button", { name: "Undo (Ctrl+Z)" }).click();
    await expect
      .poll(async () => (await order()).slice(0, 2))
      .toEqual(["Hero", "Features"]);

    await publish.click();
    const dialog = page.getByRole("dialog", { name: "Review and publish" });
    await dialog.getByText(/Check before publishing \(\d+\)/).waitFor();
    expect(await dialog.getByText("Your first publication").count()).toBe(1);
    await shot(page, "publish-review");
    await dialog.getByRole("button", { name: "Cancel" }).click();

    await page
      .getByRole("navigation", { name: "Pages" })
      .getByRole("button", { name: /Privacy Policy/ })
      .click();
    await page.getByRole("button", { name: "Generate with AI" }).click();
    await page
      .getByRole("dialog", { name: "Generate Privacy Policy" })
      .getByRole("button", { name: "Generate" })
      .click();
    await page.locator(".pages-document a.pages-fill").first().waitFor();
    expect(
      await page
        .locator(".pages-document a.pages-fill")
        .first()
        .getAttribute("title"),
    ).toBe("Fill in");
    await expectAccessible(page, "the document editor");
    await shot(page, "document-with-blanks");

    await page.getByRole("button", { name: "Sync with code…" }).click();
    await page.getByRole("dialog", { name: "Sync with your code" }).waitFor();
    await shot(page, "sync-dialog");
    expect(errors).toEqual([]);
  });
});

describe("the Pages section with the app's folder linked", () => {
  it("shows the sync dialog of a file changed on both sides and the app-link install plan", async () => {
    const page = await session.newPage();
    await page.route(
      (url) => url.hostname !== "127.0.0.1",
      (route) => route.fulfill({ status: 204, body: "" }),
    );
    const errors = collectErrors(page, "failed-requests");
    await page.goto(`${session.address()}/tests/pages/pages-section.html`);
    await page.getByRole("heading", { name: "Website", level: 2 }).waitFor();

    await page
      .getByRole("navigation", { name: "Pages" })
      .getByRole("button", { name: /Privacy Policy/ })
      .click();
    await page
      .getByText("The page and the project file both changed. Keep which one?")
      .waitFor();
    await page.getByTitle("docs/privacy.md: Changed in both").click();
    const sync = page.getByRole("dialog", { name: "Sync with your code" });
    await sync.getByText("Changed in both").waitFor();
    await sync.getByRole("button", { name: "Use file" }).waitFor();
    await expectAccessible(page, "the sync dialog in conflict");
    await shot(page, "sync-conflict");
    // A conflict waits for the user: neither side is written on its own.
    const writes = await page.evaluate(() =>
      window.bridgeCalls.filter((c) => c.command === "write_project_file"),
    );
    expect(writes).toEqual([]);
    await sync.getByRole("button", { name: "Close" }).click();

    await page
      .getByRole("navigation", { name: "Pages" })
      .getByRole("button", { name: /Website/ })
      .click();
    await page.locator(".tv-section-toggle", { hasText: "App links" }).click();
    await page
      .locator(".pages-website")
      .getByRole("button", { name: "Install", exact: true })
      .click();
    const install = page.getByRole("dialog", { name: "Install app links" });
    await install.getByRole("button", { name: "Apply 2" }).waitFor();
    expect(await install.getByText("Will add").count()).toBe(2);
    await expectAccessible(page, "the app-link install dialog");
    await shot(page, "app-link-install");
    expect(errors).toEqual([]);
  });
});

describe("a stored document nested deeper than the renderer takes", () => {
  it("opens in the editor with the text shown plainly, and formats again once fixed", async () => {
    const page = await session.newPage();
    await page.route(
      (url) => url.hostname !== "127.0.0.1",
      (route) => route.fulfill({ status: 204, body: "" }),
    );
    const errors = collectErrors(page, "failed-requests");
    await page.goto(
      `${session.address()}/tests/pages/pages-section.html?terms=deep-quotes`,
    );
    const sidebar = page.getByRole("navigation", { name: "Pages" });
    const openTerms = async () => {
      await sidebar.getByRole("button", { name: /Terms of Service/ }).click();
      const editor = page.getByRole("textbox", { name: "Markdown" });
      await editor.waitFor();
      return editor;
    };
    for (const round of ["first visit", "coming back"]) {
      if (round === "coming back")
        await sidebar.getByRole("button", { name: /Website/ }).click();
      const editor = await openTerms();
      expect(await editor.inputValue()).toContain("> > > > Nested too deep.");
      const preview = page.locator(".pages-document:visible");
      await preview
        .getByText(
          "This document nests quotes or lists more than 16 levels deep, so it is shown as plain text. Reduce the nesting to see it formatted.",
        )
        .waitFor();
      expect(await preview.locator("pre.pages-plain").textContent()).toContain(
        "> > > Nested too deep.",
      );
    }
    await shot(page, "document-too-deep");

    const editor = page.getByRole("textbox", { name: "Markdown" });
    await editor.fill("# Terms\n\n> Nested once.\n");
    const quote = page.locator(".pages-document:visible blockquote");
    await quote.waitFor();
    expect(await quote.textContent()).toContain("Nested once.");
    expect(
      await page.getByText("shown as plain text", { exact: false }).count(),
    ).toBe(0);
    expect(errors).toEqual([]);
  });
});

describe("the Pages section with the keyboard alone", () => {
  for (const zoom of [false, true]) {
    it(`adds a section, removes one and generates a privacy policy${zoom ? " at 640 × 400 and 200 % zoom" : ""}, the focus never on the page body`, async () => {
      const page = await session.newPage();
      if (zoom) await zoomTo200(page);
      await page.route((url) => url.hostname !== "127.0.0.1", (route) => route.fulfill({ status: 204, body: "" }));
      await page.addInitScript(clearStorageOnce);
      const errors = collectErrors(page, "failed-requests");
      await openPages(page);
      const order = () => page.locator("[data-section]").evaluateAll((cards) => cards.map((c) => c.querySelector("strong")?.textContent));
      expect(await order()).toEqual(["Hero", "Features", "Questions", "Download banner"]);
      if (zoom) {
        await page.screenshot({ path: join(resultsDir, "pages-keys-website-zoom.png") });
        await expectNoSidewaysScroll(page, "the website editor");
      }

      // A section from the menu: the focus is back on "Add section" and the new section is last.
      const add = page.getByRole("button", { name: "Add section" });
      await add.focus();
      await page.keyboard.press("Enter");
      await page.getByRole("menu").waitFor();
      const added = await focusedName(page);
      await page.keyboard.press("Enter");
      await expectFocusOn(page, add, "Add section after adding one");
      await expect.poll(async () => (await order()).length).toBe(5);

      // Removing the second section hands the focus to the same control of the section after it, not of another.
      await page.locator("[data-section]").nth(1).getByRole("button", { name: "Section options" }).focus();
      await page.keyboard.press("Enter");
      await press(page, "End", "Remove section");
      await expectFocusMovedAtOnce(page, () => page.keyboard.press("Enter"), "removing a section");
      await expect.poll(order).toEqual(["Hero", "Questions", "Download banner", expect.stringContaining(added.replace(/^\W+\s*/, ""))]);
      await expectFocusOn(page, page.locator("[data-section]").nth(1).getByRole("button", { name: "Section options" }), "the next section's options after removing one");

      if (zoom) {
        await page.getByRole("heading", { name: "Website", level: 2 }).scrollIntoViewIfNeeded();
        await page.locator(".pages-website").getByRole("button", { name: "Undo (Ctrl+Z)" }).focus();
        const controls = await tabThroughAll(page, ".pages-website");
        for (const name of ["Side by side", "Copy URL", "Change address", "Heading", "Add section", "Computer"]) expect(controls).toContain(name);
      }

      // Generate: the dialog has the focus, then the draft's text.
      await page.getByRole("navigation", { name: "Pages" }).getByRole("button", { name: /Privacy Policy/ }).focus();
      await page.keyboard.press("Enter");
      await tabTo(page, "Generate with AI");
      await page.keyboard.press("Enter");
      const dialog = page.getByRole("dialog", { name: "Generate Privacy Policy" });
      await expectFocusOn(page, dialog, "the generate dialog");
      if (zoom) expect(await tabThroughAll(page, "[role=dialog]")).toContain("Generate");
      await tabTo(page, "Generate");
      await page.keyboard.press("Enter");
      await page.locator(".pages-document a.pages-fill").first().waitFor();
      await expectFocusOn(page, page.getByRole("textbox", { name: "Markdown" }), "the written text");
      // Written again from the toolbar: Escape gives the focus back to "Regenerate…".
      await tabTo(page, "Regenerate…", { key: "Shift+Tab" });
      await page.keyboard.press("Enter");
      await page.getByRole("dialog", { name: "Regenerate Privacy Policy" }).waitFor();
      await press(page, "Escape", "Regenerate…");

      if (zoom) {
        await page.screenshot({ path: join(resultsDir, "pages-keys-document-zoom.png") });
        await expectNoSidewaysScroll(page, "the document editor");
        await page.getByRole("textbox", { name: "Title" }).focus();
        const controls = await tabThroughAll(page, ".pages-website");
        for (const name of ["Title", "Regenerate…", "Markdown"]) expect(controls).toContain(name);
      }
      expect(errors).toEqual([]);
      await page.close();
    }, scaled(120_000));
  }
});
