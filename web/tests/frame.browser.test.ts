import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { mkdirSync, mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { dirname, join, resolve } from "node:path";
import { fileURLToPath } from "node:url";
import { chromium, type BrowserContext, type Page } from "playwright-core";
import { createServer, type ViteDevServer } from "vite";

const webDir = resolve(dirname(fileURLToPath(import.meta.url)), "..");
const resultsDir = join(webDir, "test-results");
const CHROMIUM = process.env.TALVOY_CHROMIUM ?? "/usr/bin/chromium";

let server: ViteDevServer;
let browser: BrowserContext;
let profile: string;

beforeAll(async () => {
  server = await createServer({
    root: webDir,
    configFile: join(webDir, "vite.config.ts"),
    logLevel: "error",
    server: { host: "127.0.0.1", port: 0, strictPort: false, hmr: false, watch: null },
  });
  await server.listen();
  profile = mkdtempSync(join(tmpdir(), "talvoy-chromium-"));
  browser = await chromium.launchPersistentContext(profile, {
    executablePath: CHROMIUM,
    viewport: { width: 1440, height: 900 },
    args: ["--headless", "--no-sandbox", "--disable-gpu", "--disable-quic", "--no-first-run", "--disable-background-networking", "--disable-component-update", "--disable-sync"],
  });
  mkdirSync(resultsDir, { recursive: true });
});

afterAll(async () => {
  await browser?.close();
  await server?.close();
  if (profile) rmSync(profile, { recursive: true, force: true });
});

function address(): string {
  const info = server.httpServer?.address();
  if (!info || typeof info === "string") throw new Error("The development server has no address");
  return `http://127.0.0.1:${info.port}`;
}

/** Waits until the sidebar, after its transition, is the given width. */
async function sidebarWidth(page: Page, width: number) {
  await page.waitForFunction((w) => document.querySelector(".fr-sidebar")?.getBoundingClientRect().width === w, width, { timeout: 5000 });
}

async function signIn(page: Page) {
  await page.getByRole("button", { name: "Continue with Google" }).click();
}

describe("the frame in demonstration mode", () => {
  it("signs in, lists the sample projects, opens one on its sections and keeps the sidebar collapsed across a reload", async () => {
    const page = await browser.newPage();
    // Nothing leaves the machine: crash reports and other outside addresses get an empty answer.
    await page.route((url) => url.hostname !== "127.0.0.1", (route) => route.fulfill({ status: 204, body: "" }));
    const errors: string[] = [];
    page.on("pageerror", (e) => errors.push(e.message));
    page.on("console", (m) => m.type() === "error" && errors.push(m.text()));
    page.on("requestfailed", (r) => errors.push(`failed ${r.url()}`));

    await page.goto(`${address()}/`);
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
    await page.getByText("Loading…").waitFor();
    await sections.getByRole("button", { name: "Store Media" }).click();
    expect(await sections.locator("[aria-current=page]").textContent()).toBe("Store Media");
    await page.screenshot({ path: join(resultsDir, "frame-project.png") });

    await page.getByRole("button", { name: "Collapse sidebar" }).click();
    await sidebarWidth(page, 60);
    await page.screenshot({ path: join(resultsDir, "frame-collapsed.png") });

    await page.reload();
    await signIn(page);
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
