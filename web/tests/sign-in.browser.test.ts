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
    viewport: { width: 1200, height: 760 },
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
  if (!info || typeof info === "string") throw new Error("The test server has no address");
  return `http://127.0.0.1:${info.port}`;
}

describe("sign-in view in Chromium", () => {
  it("renders in demonstration mode and signs the demo user in", async () => {
    const page = await browser.newPage();
    const errors: string[] = [];
    page.on("pageerror", (e) => errors.push(e.message));
    page.on("console", (m) => m.type() === "error" && errors.push(m.text()));
    page.on("response", (r) => r.status() >= 400 && errors.push(`${r.status()} ${r.url()}`));

    await page.goto(`${address()}/tests/pages/sign-in.html`);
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
