// Keyboard and placement helpers of the browser tests: where the focus is, moving it with keys
// alone, and whether what has it can be seen and the page fits its window at 200 % zoom.
import { expect } from "vitest";
import type { Locator, Page } from "playwright-core";

/**
 * Shows the page as a window of twice `width` × `height` at 200 % zoom: that many CSS pixels, drawn
 * at twice the density (the density may fall back to 1 when the page is captured; the layout is the same).
 */
export async function zoomTo200(page: Page, width = 640, height = 400): Promise<void> {
  await page.setViewportSize({ width, height });
  const cdp = await page.context().newCDPSession(page);
  await cdp.send("Emulation.setDeviceMetricsOverride", { width, height, deviceScaleFactor: 2, mobile: false });
}

/**
 * For `page.addInitScript`: the browser's pages share one profile, so a page starts by clearing the
 * storage an earlier test left (the project it had open), once, not on its own reloads.
 */
export function clearStorageOnce(): void {
  if (sessionStorage.getItem("fresh-start") !== null) return;
  localStorage.clear();
  sessionStorage.setItem("fresh-start", "done");
}

/** The focused element's accessible name, as the browser's accessibility tree gives it. */
export async function focusedName(page: Page): Promise<string> {
  const focused = page.locator(":focus");
  if ((await focused.count()) === 0) return "(nothing)";
  const snapshot = await focused.first().ariaSnapshot();
  return /^- [\w-]+ "((?:[^"\\]|\\.)*)"/.exec(snapshot)?.[1] ?? snapshot.split("\n")[0]!;
}

const describeFocus = (page: Page) => page.evaluate(() => document.activeElement?.outerHTML.slice(0, 160) ?? "nothing");

/** Waits until the focus is on `target`; the failure names where the focus is instead. */
export async function expectFocusOn(page: Page, target: Locator, what: string): Promise<void> {
  const handle = await target.elementHandle({ timeout: 10_000 });
  try {
    await page.waitForFunction((el) => document.activeElement === el, handle, { timeout: 5000 });
  } catch {
    throw new Error(`The focus should be on ${what}, but is on ${await describeFocus(page)}`);
  }
}

/** Waits until the focus is off the page body (and off the page itself) after a key or an action. */
async function focusOffBody(page: Page, after: string): Promise<void> {
  try {
    await page.waitForFunction(() => document.activeElement !== null && document.activeElement !== document.body, undefined, { timeout: 5000 });
  } catch {
    throw new Error(`The focus fell to the page body after ${after}`);
  }
}

/** Presses `key` and answers the name of what has the focus then, never the page body. */
export async function press(page: Page, key: string): Promise<string> {
  await page.keyboard.press(key);
  await focusOffBody(page, key);
  return focusedName(page);
}

/**
 * Presses Tab (Shift+Tab with `back`) until the focused control's name is `name` (or matches it);
 * fails, naming the stops passed, after `limit` of them.
 */
export async function tabTo(page: Page, name: string | RegExp, { back = false, limit = 120 } = {}): Promise<void> {
  const passed: string[] = [];
  for (let i = 0; i < limit; i++) {
    // Past the first or last control the focus leaves the page for a stop: that is no failure here.
    await page.keyboard.press(back ? "Shift+Tab" : "Tab");
    const now = await focusedName(page);
    if (typeof name === "string" ? now === name : name.test(now)) return;
    passed.push(now);
  }
  throw new Error(`No control named ${String(name)} within ${limit} stops: ${passed.join(" | ")}`);
}

/**
 * What the focused control looks like: whether its centre lies in the viewport (and none of it past
 * the sides), whether it is on top there, and whether it shows its whole text.
 */
export function focusedPlacement(page: Page) {
  return page.evaluate(async () => {
    // Measured once the page has drawn what the focus scrolled to.
    for (let i = 0; i < 2; i++) await new Promise((resolve) => requestAnimationFrame(resolve));
    const el = document.activeElement as HTMLElement;
    // A visually hidden radio or checkbox is shown by its label.
    const shown = el instanceof HTMLInputElement && el.offsetWidth < 4 ? (el.labels?.[0] ?? el) : el;
    const r = shown.getBoundingClientRect();
    // The browser scrolls a focused control into view only until part of it shows: its centre must.
    const [x, y] = [r.left + r.width / 2, r.top + r.height / 2];
    const inside = x >= 0 && y >= 0 && x <= window.innerWidth && y <= window.innerHeight && r.left >= -0.5 && r.right <= window.innerWidth + 0.5;
    const hit = document.elementFromPoint(x, y);
    const onTop = hit !== null && (shown.contains(hit) || hit.contains(shown));
    const whole = !(el instanceof HTMLButtonElement) || el.scrollWidth <= el.clientWidth + 1;
    const at = `${Math.round(r.left)},${Math.round(r.top)} ${Math.round(r.width)}×${Math.round(r.height)}`;
    const over = onTop || !hit ? "" : ` under ${hit.tagName.toLowerCase()}.${String(hit.className)} "${(hit.textContent ?? "").trim().slice(0, 40)}"`;
    return { inside, onTop, whole, where: `${at}${over}` };
  });
}

/**
 * Tabs through every control from the current focus until the focus comes back to one it had (or
 * after `limit` stops), checking that each one inside `within` lies in the viewport, on top and
 * whole; returns their names in order.
 */
export async function tabThroughAll(page: Page, within: string, limit = 200): Promise<string[]> {
  await page.evaluate(() => ((window as unknown as { tabbed: WeakSet<Element> }).tabbed = new WeakSet()));
  const names: string[] = [];
  for (let step = 0; step < limit; step++) {
    await page.keyboard.press("Tab");
    const stop = await page.evaluate((selector) => {
      const el = document.activeElement;
      const seen = (window as unknown as { tabbed: WeakSet<Element> }).tabbed;
      // Past the last control the focus leaves the page for a moment before it comes round.
      if (!el || el === document.body) return "outside";
      if (seen.has(el)) return "again";
      seen.add(el);
      return el.closest(selector) ? "inside" : "outside";
    }, within);
    if (stop === "again") break;
    if (stop === "outside") continue;
    const name = await focusedName(page);
    names.push(name);
    const { where, ...placement } = await focusedPlacement(page);
    expect(placement, `"${name}" at ${where}`).toEqual({ inside: true, onTop: true, whole: true });
  }
  return names;
}

/**
 * What makes the page wider than its window: every shown element wider than the viewport or reaching
 * past its left or right edge (unless a box that fits the window cuts it off), outside `exempt` (a
 * strip that scrolls sideways on purpose: by default the project's section bar, with its scroll cues).
 */
export function sidewaysOverflow(page: Page, exempt = 'nav[aria-label="Project sections"]'): Promise<string[]> {
  return page.evaluate((exempt) => {
    const out: string[] = [];
    const width = window.innerWidth;
    for (const el of document.body.querySelectorAll<HTMLElement>("*")) {
      const r = el.getBoundingClientRect();
      if (r.width === 0 || r.height === 0 || el.closest(exempt)) continue;
      if (r.width <= width + 0.5 && r.left >= -0.5 && r.right <= width + 0.5) continue;
      const style = getComputedStyle(el);
      if (style.visibility === "hidden") continue;
      // Cut off by a box that fits the window (a visually hidden text, a clipped strip): nothing to scroll to.
      let clipped = false;
      for (let up = el.parentElement; up && up !== document.body && !clipped; up = up.parentElement) {
        const overflow = getComputedStyle(up).overflowX;
        const box = up.getBoundingClientRect();
        clipped = (overflow === "hidden" || overflow === "clip") && box.left >= -0.5 && box.right <= width + 0.5;
      }
      if (clipped) continue;
      const name = `${el.tagName.toLowerCase()}${el.className && typeof el.className === "string" ? `.${el.className.trim().split(/\s+/).join(".")}` : ""}`;
      out.push(`${name} "${(el.getAttribute("aria-label") ?? el.innerText ?? "").trim().slice(0, 30)}" ${Math.round(r.left)}–${Math.round(r.right)}`);
    }
    if (document.documentElement.scrollWidth > width) out.push(`the page: ${document.documentElement.scrollWidth} px wide`);
    return out;
  }, exempt);
}

/** Fails, naming the culprits, when the page is wider than its window (see `sidewaysOverflow`). */
export async function expectNoSidewaysScroll(page: Page, what: string): Promise<void> {
  expect(await sidewaysOverflow(page), `${what} wider than the window`).toEqual([]);
}
