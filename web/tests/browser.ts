import { afterAll, beforeAll, inject } from "vitest";
import { mkdirSync, mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { dirname, join, resolve } from "node:path";
import { fileURLToPath } from "node:url";
import { chromium, type BrowserContext, type Frame, type Page, type Request } from "playwright-core";
import { scaled } from "./timeScale";

const webDir = resolve(dirname(fileURLToPath(import.meta.url)), "..");
const CHROMIUM = process.env.TALVOY_CHROMIUM ?? "/usr/bin/chromium";

/** Playwright's default limit of a wait on a quiet machine. */
const PLAYWRIGHT_WAIT_MS = 30_000;

/** Where the browser tests leave their screenshots: in the build folder, never the sources. */
export const resultsDir = process.env.TALVOY_TEST_RESULTS ?? join(webDir, "..", "build", "test-results", "web");

export interface BrowserSession {
  /** A new page in the file's headless Chromium. */
  newPage(): Promise<Page>;
  /** The address of the run's one server of the built pages, e.g. http://127.0.0.1:40123. */
  address(): string;
}

/**
 * Starts a headless Chromium with a throw-away profile before the file's tests and stops it after them.
 * `extraArgs` add switches (WebGL through SwiftShader for the 3D studio's tests).
 * The pages come from the one static server that the run's global set-up (tests/browserServer.ts) started.
 */
export function startBrowser(viewport: { width: number; height: number }, extraArgs: string[] = []): BrowserSession {
  let browser: BrowserContext | undefined;
  let profile: string | undefined;

  beforeAll(async () => {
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
        // Chromium's own services (sign-in, updates, autofill) ask for their hosts even so: no
        // name but loopback resolves, so a test run reaches nothing beyond this machine.
        "--host-resolver-rules=MAP * ~NOTFOUND, EXCLUDE localhost, EXCLUDE 127.0.0.1",
        ...extraArgs,
      ],
    });
    // Playwright's own waits (a locator's, an action's, a navigation's) stretch with the load setting too.
    browser.setDefaultTimeout(scaled(PLAYWRIGHT_WAIT_MS));
    browser.setDefaultNavigationTimeout(scaled(PLAYWRIGHT_WAIT_MS));
    mkdirSync(resultsDir, { recursive: true });
  });

  afterAll(async () => {
    await browser?.close();
    if (profile) rmSync(profile, { recursive: true, force: true });
  });

  return {
    newPage() {
      if (!browser) throw new Error("The browser has not started");
      return browser.newPage();
    },
    address() {
      return inject("browserPagesAddress");
    },
  };
}

/**
 * Collects what goes wrong on a page: uncaught errors and console errors always, plus either failed
 * requests or answers with an error status.
 */
/** Records requests that fail, except those a later navigation of their frame cut short (a
 * reload aborts the fonts and pictures the page before it was still loading). */
function watchFailedRequests(page: Page, errors: string[]) {
  const navigations = new Map<Frame, number>();
  const startedAt = new WeakMap<Request, number>();
  const navigationsOf = (r: Request) => {
    try {
      return navigations.get(r.frame()) ?? 0;
    } catch {
      return 0; // a service worker's request has no frame
    }
  };
  page.on("request", (r) => {
    if (r.isNavigationRequest()) navigations.set(r.frame(), navigationsOf(r) + 1);
    else startedAt.set(r, navigationsOf(r));
  });
  // A font fetch Chromium dropped (ERR_ABORTED) and the page then loaded from the same address
  // cost the page nothing; one never loaded again stays a failure.
  const fontsLoaded = new Set<string>();
  const fontsDropped = new Map<string, string>();
  page.on("requestfinished", (r) => {
    if (r.resourceType() !== "font") return;
    fontsLoaded.add(r.url());
    const dropped = fontsDropped.get(r.url());
    if (dropped !== undefined && errors.includes(dropped)) errors.splice(errors.indexOf(dropped), 1);
    fontsDropped.delete(r.url());
  });
  page.on("requestfailed", (r) => {
    const aborted = r.failure()?.errorText === "net::ERR_ABORTED";
    const cutShort = aborted && navigationsOf(r) !== startedAt.get(r);
    const fontAgain = aborted && r.resourceType() === "font" && fontsLoaded.has(r.url());
    if (cutShort || fontAgain) return;
    const message = `failed ${r.url()} (${r.failure()?.errorText ?? "no reason"})`;
    if (aborted && r.resourceType() === "font") fontsDropped.set(r.url(), message);
    errors.push(message);
  });
}

export function collectErrors(page: Page, watch: "failed-requests" | "error-responses"): string[] {
  const errors: string[] = [];
  page.on("pageerror", (e) => errors.push(e.message));
  page.on("console", (m) => m.type() === "error" && errors.push(m.text()));
  if (watch === "failed-requests") watchFailedRequests(page, errors);
  else page.on("response", (r) => r.status() >= 400 && errors.push(`${r.status()} ${r.url()}`));
  return errors;
}

/** A promise that settles after `ms`, whose timer `cancel` clears. */
function pause(ms: number): { done: Promise<void>; cancel: () => void } {
  let timer: ReturnType<typeof setTimeout> | undefined;
  const done = new Promise<void>((resolve) => (timer = setTimeout(resolve, Math.max(0, ms))));
  return { done, cancel: () => clearTimeout(timer) };
}

/**
 * Runs `check` in the page every `every` ms until it answers true, or fails after `timeout`
 * naming `what`. The check may be asynchronous: each round awaits its answer before the next
 * (Playwright's waitForFunction takes the promise an async check returns for a true answer and
 * ends at once). A round the page's navigation cuts short counts as a false answer.
 */
export async function waitUntil<Arg>(
  page: Page,
  what: string,
  check: (arg: Arg) => boolean | Promise<boolean>,
  arg?: Arg,
  { timeout = scaled(30_000), every = 100 }: { timeout?: number; every?: number } = {},
): Promise<void> {
  const deadline = Date.now() + timeout;
  for (;;) {
    const answer = await withinDeadline(page.evaluate(check as (arg: unknown) => boolean | Promise<boolean>, arg as unknown), deadline);
    if (answer === true) return;
    if (answer === null || Date.now() >= deadline) throw new Error(`Timed out after ${timeout} ms waiting for ${what}`);
    await pause(Math.min(every, deadline - Date.now())).done;
  }
}

/** One round's answer: null when the deadline comes first, false when a navigation cut it short. */
async function withinDeadline(round: Promise<boolean>, deadline: number): Promise<boolean | null> {
  // A round still running at the deadline settles later: its failure then is nobody's.
  round.catch(() => {});
  const limit = pause(deadline - Date.now());
  try {
    return await Promise.race([round, limit.done.then(() => null)]);
  } catch (error) {
    if (/Execution context was destroyed|Cannot find context/.test((error as Error).message)) return false;
    throw error;
  } finally {
    limit.cancel();
  }
}

/**
 * Waits until the page is still: no part marked busy or "Loading…", no finite animation or
 * transition running, fonts loaded, and the boxes of the page's elements unchanged over three
 * frames in a row. In place of a fixed pause before a screenshot or a measure. The deadline
 * stretches with TALVOY_TEST_TIME_SCALE, as vitest's own limits do.
 */
export async function waitForStillPage(page: Page, timeout?: number): Promise<void> {
  await waitUntil(
    page,
    "the page to be still",
    async () => {
      await document.fonts.ready;
      const busy = document.querySelector("[aria-busy=true]") !== null || (document.querySelector("main")?.textContent ?? "").includes("Loading…");
      const moving = document.getAnimations().some((a) => a.playState === "running" && a.effect?.getComputedTiming().iterations !== Infinity);
      if (busy || moving) return false;
      const shape = () => Array.from(document.querySelectorAll("body *"), (el) => {
        const r = el.getBoundingClientRect();
        return `${r.x},${r.y},${r.width},${r.height}`;
      }).join(";");
      const frame = () => new Promise((resolve) => requestAnimationFrame(resolve));
      const first = shape();
      for (let i = 0; i < 3; i++) {
        await frame();
        if (shape() !== first) return false;
      }
      return true;
    },
    undefined,
    { timeout },
  );
}
