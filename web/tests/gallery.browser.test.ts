import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { mkdirSync, mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { dirname, join, resolve } from "node:path";
import { fileURLToPath } from "node:url";
import { chromium, type BrowserContext } from "playwright-core";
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
    viewport: { width: 1400, height: 2300 },
    args: [
      "--headless",
      "--no-sandbox",
      "--disable-gpu",
      "--disable-quic",
      "--no-first-run",
      "--disable-background-networking",
      "--disable-component-update",
      "--disable-sync",
    ],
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
  if (!info || typeof info === "string") throw new Error("The gallery server has no address");
  return `http://127.0.0.1:${info.port}`;
}

describe("component gallery in Chromium", () => {
  it("renders every kit component against the demonstration back end", async () => {
    const page = await browser.newPage();
    const errors: string[] = [];
    page.on("pageerror", (e) => errors.push(e.message));
    page.on("console", (m) => m.type() === "error" && errors.push(m.text()));
    page.on("response", (r) => r.status() >= 400 && errors.push(`${r.status()} ${r.url()}`));

    await page.goto(`${address()}/gallery.html`);
    await page.getByRole("heading", { name: "Component kit" }).waitFor();
    await page.getByText("Demo team key").waitFor();
    await page.getByText(/builds 53 PROCESSING/).waitFor();

    expect(await page.getByRole("menu").count()).toBe(1);
    expect(await page.getByRole("progressbar").count()).toBe(2);
    expect(await page.getByRole("separator").first().getAttribute("aria-orientation")).toBe("vertical");
    expect(await page.getByRole("alert").first().textContent()).toContain("Too many requests. Try again in 2 min.");
    await page.screenshot({ path: join(resultsDir, "gallery.png") });

    await page.getByRole("button", { name: "Open dialog" }).click();
    await page.getByRole("dialog", { name: "Submit for review" }).waitFor();
    await page.screenshot({ path: join(resultsDir, "gallery-dialog.png") });
    await page.keyboard.press("Escape");
    expect(await page.getByRole("dialog").count()).toBe(0);

    await page.getByRole("button", { name: "Locale" }).click();
    await page.getByRole("option", { name: "German" }).click();
    expect(await page.getByRole("button", { name: "Locale" }).textContent()).toContain("German");

    expect(errors).toEqual([]);
    await page.close();
  });
});
