// The waits of the browser helpers themselves: a wait that ends before its condition holds lets
// every test that relies on it measure a page that is still loading.
import { describe, expect, it } from "vitest";
import type { Page } from "playwright-core";
import { collectErrors, startBrowser, waitForStillPage, waitUntil } from "./browser";

const session = startBrowser({ width: 400, height: 300 });

/** A short limit, meant to run out: the checks below either hold within it or never. */
const SHORT = 400;

declare global {
  interface Window {
    ready?: boolean;
  }
}

async function pageWith(body: string, script = ""): Promise<Page> {
  const page = await session.newPage();
  await page.setContent(`<!doctype html><body>${body}<script>${script}</script></body>`);
  return page;
}

describe("the browser helpers' waits", () => {
  it.each([
    { kind: "plain", check: () => false },
    { kind: "asynchronous", check: async () => false },
  ])("an always-false $kind check times out", async ({ check }) => {
    const page = await pageWith("");
    const started = Date.now();
    await expect(waitUntil(page, "a condition that never holds", check, undefined, { timeout: SHORT })).rejects.toThrow(
      `Timed out after ${SHORT} ms waiting for a condition that never holds`,
    );
    expect(Date.now() - started).toBeGreaterThanOrEqual(SHORT);
    await page.close();
  });

  it("waits for an asynchronous check that becomes true later", async () => {
    const page = await pageWith("", "window.ready = false; setTimeout(() => (window.ready = true), 300);");
    await waitUntil(page, "the page to be ready", async () => {
      await new Promise((resolve) => requestAnimationFrame(resolve));
      return window.ready === true;
    });
    expect(await page.evaluate(() => window.ready)).toBe(true);
    await page.close();
  });

  it.each([
    { kind: "that stays loading", body: "<main>Loading…</main>", script: "" },
    { kind: "with a part that stays busy", body: '<main><p aria-busy="true">Reading</p></main>', script: "" },
    {
      kind: "whose box keeps moving",
      body: '<main><p id="p" style="position:absolute">Moving</p></main>',
      script: "let x = 0; const step = () => { p.style.left = `${++x % 200}px`; requestAnimationFrame(step); }; step();",
    },
  ])("the wait for a still page times out on a page $kind", async ({ body, script }) => {
    const page = await pageWith(body, script);
    await expect(waitForStillPage(page, SHORT)).rejects.toThrow("waiting for the page to be still");
    await page.close();
  });

  it("the wait for a still page lasts until the page has loaded", async () => {
    const page = await pageWith("<main>Loading…</main>", "setTimeout(() => (document.querySelector('main').textContent = 'Loaded'), 300);");
    await waitForStillPage(page);
    expect(await page.locator("main").textContent()).toBe("Loaded");
    await page.close();
  });
});

describe("the failed-request watch", () => {
  it("keeps a font fetch that was dropped and forgets it once the page loads that font", async () => {
    const page = await session.newPage();
    const errors = collectErrors(page, "failed-requests");
    const origin = "http://127.0.0.1:9";
    await page.route(`${origin}/probe.html`, (route) => route.fulfill({ contentType: "text/html", body: "<!doctype html><body>probe</body>" }));
    let fetches = 0;
    await page.route(`${origin}/probe.woff2`, (route) =>
      fetches++ === 0 ? route.abort("aborted") : route.fulfill({ contentType: "font/woff2", body: "not a font, but an answer" }),
    );
    await page.goto(`${origin}/probe.html`);
    const loadFont = () => page.evaluate(async (url) => new FontFace("Probe", `url(${url})`).load().then(() => "loaded", () => "refused"), `${origin}/probe.woff2`);
    await loadFont();
    expect(errors).toEqual([`failed ${origin}/probe.woff2 (net::ERR_ABORTED)`]);
    await loadFont();
    await expect.poll(() => errors).toEqual([]);
    expect(fetches).toBe(2);
    await page.close();
  });
});
