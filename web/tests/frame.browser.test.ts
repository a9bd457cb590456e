import { describe, expect, it } from "vitest";
import { join } from "node:path";
import type { Page } from "playwright-core";
import { collectErrors, resultsDir, startBrowser } from "./browser";

const session = startBrowser({ width: 1440, height: 900 });

/** Waits until the sidebar, after its transition, is the given width. */
async function sidebarWidth(page: Page, width: number) {
  await page.waitForFunction((w) => document.querySelector(".fr-sidebar")?.getBoundingClientRect().width === w, width);
}

async function signIn(page: Page) {
  await page.getByRole("button", { name: "Continue with Google" }).click();
}

describe("the frame in demonstration mode", () => {
  it("signs in, lists the sample projects, opens one on its sections and keeps the sidebar collapsed across a reload", async () => {
    const page = await session.newPage();
    // Nothing leaves the machine: crash reports and other outside addresses get an empty answer.
    await page.route((url) => url.hostname !== "127.0.0.1", (route) => route.fulfill({ status: 204, body: "" }));
    const errors = collectErrors(page, "failed-requests");

    await page.goto(`${session.address()}/`);
    expect(await page.title()).toBe("Talvoy");
    await page.getByRole("heading", { name: "Sign in" }).waitFor();
    await page.screenshot({ path: join(resultsDir, "frame-sign-in.png") });
    await signIn(page);

    await page.getByRole("heading", { name: "Projects" }).waitFor();
    const grid = page.locator(".fr-grid");
    await grid.getByText("Habit Garden").waitFor();
    expect(await grid.locator(".fr-card-name").allTextContents()).toEqual(["Habit Garden", "Trail Notes", "Pocket Ledger", "Studio Timer", "Lumen Reader"]);
    expect(await page.getByRole("status").filter({ hasText: "Local preview" }).count()).toBe(1);
    await page.screenshot({ path: join(resultsDir, "frame-projects.png") });

    await grid.getByText("Trail Notes").click();
    const sections = page.getByRole("navigation", { name: "Project sections" });
    await sections.waitFor();
    expect(await sections.getByRole("button").allTextContents()).toEqual(["General", "Stores", "Builds", "Store Media", "3D Studio", "Logo", "Splash", "Marketing", "Pages"]);
    expect(await sections.locator("[aria-current=page]").textContent()).toBe("Stores");
    await page.getByRole("heading", { name: "Connect to App Store" }).waitFor();
    await sections.getByRole("button", { name: "Store Media" }).click();
    expect(await sections.locator("[aria-current=page]").textContent()).toBe("Store Media");
    await page.screenshot({ path: join(resultsDir, "frame-project.png") });

    await page.getByRole("button", { name: "Collapse sidebar" }).click();
    await sidebarWidth(page, 60);
    await page.screenshot({ path: join(resultsDir, "frame-collapsed.png") });

    // A reload (what "Retry" does) keeps the demonstration user signed in.
    await page.reload();
    await page.getByRole("button", { name: "Expand sidebar" }).waitFor();
    await sidebarWidth(page, 60);
    expect(await page.evaluate(() => localStorage.getItem("talvoy:sidebar-collapsed"))).toBe("true");
    await page.screenshot({ path: join(resultsDir, "frame-after-reload.png") });

    await page.getByRole("button", { name: "Settings" }).click();
    await page.getByText("Integrations").first().waitFor();
    await page.screenshot({ path: join(resultsDir, "frame-settings.png") });

    expect(errors).toEqual([]);
    await page.close();
  });
});
