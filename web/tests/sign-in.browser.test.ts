import { describe, expect, it } from "vitest";
import { join } from "node:path";
import { collectErrors, resultsDir, startBrowser } from "./browser";

const session = startBrowser({ width: 1200, height: 760 });

describe("sign-in view in Chromium", () => {
  it("renders in demonstration mode and signs the demo user in", async () => {
    const page = await session.newPage();
    const errors = collectErrors(page, "error-responses");

    await page.goto(`${session.address()}/tests/pages/sign-in.html`);
    await page.getByRole("heading", { name: "Sign in" }).waitFor();
    const providers = page.getByRole("button", { name: /^Continue with / });
    expect(await providers.allTextContents()).toEqual(["Continue with Apple", "Continue with Google", "Continue with GitHub"]);
    for (const button of await providers.all()) expect(await button.isEnabled()).toBe(true);
    expect(await page.getByRole("listitem").count()).toBe(6);
    // Two halves side by side: the form on the left, the product on the right.
    const form = await page.getByRole("heading", { name: "Sign in" }).boundingBox();
    const hero = await page.getByRole("heading", { name: "Talvoy" }).boundingBox();
    expect(form && hero && hero.x > form.x + 300).toBe(true);
    await page.screenshot({ path: join(resultsDir, "sign-in.png") });

    await page.getByRole("button", { name: "Continue with GitHub" }).click();
    await page.getByRole("status").filter({ hasText: "Signed in as Demo User" }).waitFor();

    expect(errors).toEqual([]);
    await page.close();
  });
});
