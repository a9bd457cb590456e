import { afterAll, beforeAll } from "vitest";
import { mkdirSync, mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { dirname, join, resolve } from "node:path";
import { fileURLToPath } from "node:url";
import { chromium, type BrowserContext, type Page } from "playwright-core";
import { createServer, type ViteDevServer } from "vite";

const webDir = resolve(dirname(fileURLToPath(import.meta.url)), "..");
const CHROMIUM = process.env.TALVOY_CHROMIUM ?? "/usr/bin/chromium";

/** Where the browser tests leave their screenshots. */
export const resultsDir = process.env.TALVOY_TEST_RESULTS ?? join(webDir, "..", "build", "test-results", "web");

export interface BrowserSession {
  /** A new page in the shared headless Chromium. */
  newPage(): Promise<Page>;
  /** The development server's address, e.g. http://127.0.0.1:5173. */
  address(): string;
}

/**
 * Starts the Vite development server on a free loopback port and a headless Chromium with a throw-away profile
 * before the file's tests, and stops both after them.
 */
export function startBrowser(viewport: { width: number; height: number }): BrowserSession {
  let server: ViteDevServer | undefined;
  let browser: BrowserContext | undefined;
  let profile: string | undefined;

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
      viewport,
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

  return {
    newPage() {
      if (!browser) throw new Error("The browser has not started");
      return browser.newPage();
    },
    address() {
      const info = server?.httpServer?.address();
      if (!info || typeof info === "string") throw new Error("The development server has no address");
      return `http://127.0.0.1:${info.port}`;
    },
  };
}

/**
 * Collects what goes wrong on a page: uncaught errors and console errors always, plus either failed
 * requests or answers with an error status.
 */
export function collectErrors(page: Page, watch: "failed-requests" | "error-responses"): string[] {
  const errors: string[] = [];
  page.on("pageerror", (e) => errors.push(e.message));
  page.on("console", (m) => m.type() === "error" && errors.push(m.text()));
  if (watch === "failed-requests") page.on("requestfailed", (r) => errors.push(`failed ${r.url()}`));
  else page.on("response", (r) => r.status() >= 400 && errors.push(`${r.status()} ${r.url()}`));
  return errors;
}
