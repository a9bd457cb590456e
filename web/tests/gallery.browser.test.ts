import { describe, expect, it } from "vitest";
import { join } from "node:path";
import { expectAccessible } from "./a11y";
import { collectErrors, resultsDir, startBrowser } from "./browser";

const session = startBrowser({ width: 1400, height: 2300 });

describe("component gallery in Chromium", () => {
  it("renders every kit component against the demonstration back end", async () => {
    const page = await session.newPage();
    const errors = collectErrors(page, "error-responses");

    await page.goto(`${session.address()}/gallery.html`);
    await page.getByRole("heading", { name: "Component kit" }).waitFor();
    await page.getByText("Demo team key").waitFor();
    await page.getByText(/builds 53 PROCESSING/).waitFor();

    expect(await page.getByRole("menu").count()).toBe(1);
    // The two bars and the running toast's.
    expect(await page.getByRole("progressbar").count()).toBe(3);
    expect(await page.getByRole("separator").first().getAttribute("aria-orientation")).toBe("vertical");
    expect(await page.getByRole("alert").first().textContent()).toContain("Too many requests. Try again in 2 min.");
    await page.screenshot({ path: join(resultsDir, "gallery.png") });
    await expectAccessible(page, "the component gallery");

    await page.getByRole("button", { name: "Open dialog" }).click();
    await page.getByRole("dialog", { name: "Submit for review" }).waitFor();
    await page.screenshot({ path: join(resultsDir, "gallery-dialog.png") });
    await expectAccessible(page, "the gallery's dialog");
    await page.keyboard.press("Escape");
    expect(await page.getByRole("dialog").count()).toBe(0);

    await page.getByRole("combobox", { name: "Locale" }).click();
    await page.getByRole("option", { name: "German" }).click();
    expect(await page.getByRole("combobox", { name: "Locale" }).textContent()).toContain("German");

    expect(errors).toEqual([]);
    await page.close();
  });
});
