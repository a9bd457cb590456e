// Keyboard and placement checks of the browser tests: where the focus is, that it can be seen,
// moving it with keys alone, and whether a focused control lies in the window, on top and whole,
// with the page never wider than the window (200 % zoom).
import { expect } from "vitest";
import type { Locator, Page } from "playwright-core";
import { scaled } from "./timeScale";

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

/** The element with the focus, for a failure message. */
const describeFocus = (page: Page) => page.evaluate(() => document.activeElement?.outerHTML.slice(0, 160) ?? "nothing");

/** The focused element's accessible name, as the browser's accessibility tree gives it. */
export async function focusedName(page: Page): Promise<string> {
  const focused = page.locator(":focus");
  if ((await focused.count()) === 0) return "(nothing)";
  const snapshot = await focused.first().ariaSnapshot();
  // A line with a colon after the name is quoted as a whole: - 'button "Scene 1: a.png"': Scene 1
  return /^- '?[\w-]+ "((?:[^"\\]|\\.)*)"/.exec(snapshot)?.[1] ?? snapshot.split("\n")[0]!;
}

/** Waits until the focus is on `target`; the failure names where the focus is instead. */
export async function expectFocusOn(page: Page, target: Locator, what: string): Promise<void> {
  const handle = await target.elementHandle({ timeout: scaled(10_000) });
  try {
    await page.waitForFunction((el) => document.activeElement === el, handle, { timeout: scaled(5000) });
  } catch {
    throw new Error(`The focus should be on ${what}, but is on ${await describeFocus(page)}`);
  }
}

/** Waits until the focus is on an element inside `container` (never the page body) and returns its name. */
export async function expectFocusWithin(page: Page, container: Locator, what: string): Promise<string> {
  const handle = await container.elementHandle({ timeout: scaled(5000) });
  try {
    await page.waitForFunction((el) => document.activeElement !== document.body && !!el?.contains(document.activeElement), handle, { timeout: scaled(5000) });
  } catch {
    throw new Error(`The focus should be within ${what}, but is on ${await describeFocus(page)}`);
  }
  return focusedName(page);
}

/**
 * Runs `remove`, which takes the focused control off the page (a key on a row's Delete), and
 * fails when the focus is on the page body in the first task after the frame that follows the
 * removal: the focus moves on at once, not after a wait. Fails too when the control stays.
 */
export async function expectFocusMovedAtOnce(page: Page, remove: () => Promise<void>, what: string): Promise<void> {
  await page.evaluate((timeout) => {
    const focused = document.activeElement;
    (window as unknown as { focusAfterRemoval: Promise<string> }).focusAfterRemoval = new Promise((resolve) => {
      const observer = new MutationObserver(() => {
        if (focused?.isConnected) return;
        observer.disconnect();
        requestAnimationFrame(() =>
          setTimeout(() => {
            const now = document.activeElement;
            resolve(!now || now === document.body ? "the page body" : now.outerHTML.slice(0, 160));
          }, 0),
        );
      });
      observer.observe(document.body, { childList: true, subtree: true });
      setTimeout(() => {
        observer.disconnect();
        resolve("stayed");
      }, timeout);
    });
  }, scaled(10_000));
  await remove();
  const focus = await page.evaluate(() => (window as unknown as { focusAfterRemoval: Promise<string> }).focusAfterRemoval);
  if (focus === "stayed") throw new Error(`The focused control stayed on the page after ${what}`);
  expect(focus, `the focus a frame after ${what}`).not.toBe("the page body");
}

/**
 * The screen around the focused element, 8 px wider on every side (the ring may sit outside); a
 * visually hidden radio is shown by its label, so the label's box counts.
 */
async function focusClip(page: Page) {
  return page.evaluate(() => {
    const el = document.activeElement as HTMLElement;
    const shown = el instanceof HTMLInputElement && el.offsetWidth < 4 ? (el.labels?.[0] ?? el) : el;
    const r = shown.getBoundingClientRect();
    const x = Math.max(0, r.left - 8);
    const y = Math.max(0, r.top - 8);
    return { x, y, width: r.width + 16, height: r.height + 16 };
  });
}

/** Checks that the focused element shows its focus: the pixels around it change once it loses it. */
export async function expectVisibleFocus(page: Page): Promise<void> {
  const name = await focusedName(page);
  const clip = await focusClip(page);
  const focused = await page.screenshot({ clip, animations: "disabled" });
  const element = await page.evaluateHandle(() => {
    const el = document.activeElement as HTMLElement;
    el.blur();
    return el;
  });
  const unfocused = await page.screenshot({ clip, animations: "disabled" });
  await element.evaluate((el) => el.focus());
  expect(Buffer.compare(focused, unfocused) !== 0, `no visible focus on "${name}"`).toBe(true);
}

/** Presses `key` and checks that the focus lands on `expected`, never the page body, and can be seen there. */
export async function press(page: Page, key: string, expected: string | RegExp): Promise<void> {
  await page.keyboard.press(key);
  try {
    await page.waitForFunction(() => document.activeElement !== null && document.activeElement !== document.body, undefined, { timeout: scaled(5000) });
  } catch {
    throw new Error(`The focus fell to the page body after ${key}`);
  }
  const name = await focusedName(page);
  if (typeof expected === "string") expect(name, `after ${key}`).toBe(expected);
  else expect(name, `after ${key}`).toMatch(expected);
  await expectVisibleFocus(page);
}

/** The name of the option a focused list box or combobox marks as active (aria-activedescendant), or "(none)". */
export function activeOption(page: Page): Promise<string> {
  return page.evaluate(() => {
    const id = document.activeElement?.getAttribute("aria-activedescendant");
    const option = id ? document.getElementById(id) : null;
    return option ? (option.getAttribute("aria-label") ?? option.textContent ?? "").trim() : "(none)";
  });
}

/** Presses `key` (ArrowDown unless told) in an open list until its active option is `name`. */
export async function arrowToOption(page: Page, name: string, key = "ArrowDown", limit = 20): Promise<void> {
  const passed: string[] = [];
  for (let step = 0; step < limit; step++) {
    await page.keyboard.press(key);
    const now = await activeOption(page);
    if (now === name) return;
    passed.push(now);
  }
  throw new Error(`No option "${name}" within ${limit} presses of ${key}; passed: ${passed.join(" | ")}`);
}

/**
 * Presses `key` (Tab unless told; Shift+Tab walks back) until the focus is on the control named
 * `name` (or matching it), at most `limit` times; fails naming the stops passed. With `placed`,
 * every stop on the way must also be well placed (see `focusedPlacement`).
 */
export async function tabTo(page: Page, name: string | RegExp, options: { key?: string; limit?: number; placed?: boolean } = {}): Promise<void> {
  const { key = "Tab", limit = 60, placed = false } = options;
  const passed: string[] = [];
  for (let step = 0; step < limit; step++) {
    // Past the first or last control the focus leaves the page for a stop: that is no failure here.
    await page.keyboard.press(key);
    const now = await focusedName(page);
    if (placed) await expectWellPlaced(page, now, "whole");
    if (typeof name === "string" ? now === name : name.test(now)) return;
    passed.push(now);
  }
  throw new Error(`No "${String(name)}" within ${limit} presses of ${key}; passed: ${passed.join(" | ")}`);
}

/**
 * How much of a focused control must lie in the window: all of it ("whole"), or its centre, with
 * nothing past the window's sides ("centre"), for a control the browser leaves partly below or
 * above the window because it scrolls a focused control into view only until part of it shows.
 */
export type InWindow = "whole" | "centre";

/**
 * What the focused control looks like, measured once the page has drawn what the focus scrolled
 * to: whether it lies in the window (see `InWindow`), is on top (the element at its centre is the
 * control or inside it) and shows its whole text; `where` says where it is, for a failure message.
 */
export function focusedPlacement(page: Page, inWindow: InWindow = "whole"): Promise<{ inside: boolean; onTop: boolean; whole: boolean; where: string }> {
  return page.evaluate(async (inWindow) => {
    for (let i = 0; i < 2; i++) await new Promise((resolve) => requestAnimationFrame(resolve));
    const el = document.activeElement as HTMLElement;
    // A visually hidden radio or checkbox is shown by its label.
    const shown = el instanceof HTMLInputElement && el.offsetWidth < 4 ? (el.labels?.[0] ?? el) : el;
    const r = shown.getBoundingClientRect();
    const [x, y] = [r.left + r.width / 2, r.top + r.height / 2];
    const sides = r.left >= -0.5 && r.right <= window.innerWidth + 0.5;
    // The browser brings a text area's caret into view, not all its rows: its first row must show.
    const bottom = el instanceof HTMLTextAreaElement ? Math.min(r.bottom, r.top + 24) : r.bottom;
    const inside = sides && (inWindow === "whole" ? r.top >= -0.5 && bottom <= window.innerHeight + 0.5 : y >= 0 && y <= window.innerHeight);
    const hit = document.elementFromPoint(x, y);
    const onTop = hit !== null && (shown.contains(hit) || hit.contains(shown));
    const whole = !(el instanceof HTMLButtonElement) || el.scrollWidth <= el.clientWidth + 1;
    const at = `${Math.round(r.left)},${Math.round(r.top)} ${Math.round(r.width)} × ${Math.round(r.height)} in ${innerWidth} × ${innerHeight}`;
    return { inside, onTop, whole, where: onTop || !hit ? at : `${at}, under ${hit.outerHTML.slice(0, 80)}` };
  }, inWindow);
}

/** Fails, saying where it is, unless the focused control `name` lies in the window, on top and whole. */
async function expectWellPlaced(page: Page, name: string, inWindow: InWindow): Promise<void> {
  const { where, ...placement } = await focusedPlacement(page, inWindow);
  expect(placement, `"${name}" placed in the window, at ${where}`).toEqual({ inside: true, onTop: true, whole: true });
}

/**
 * Tabs through every control from the current focus until the focus comes back round to one it
 * has had, checking that each one inside `within` (a selector) is well placed (see
 * `focusedPlacement`); returns their names in order. Fails when `limit` stops pass first.
 */
export async function tabThroughAll(page: Page, within: string, options: { limit?: number; inWindow?: InWindow } = {}): Promise<string[]> {
  const { limit = 200, inWindow = "whole" } = options;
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
    if (stop === "again") return names;
    if (stop === "outside") continue;
    const name = await focusedName(page);
    names.push(name);
    await expectWellPlaced(page, name, inWindow);
  }
  throw new Error(`The focus did not come round within ${limit} presses of Tab; passed: ${names.join(" | ")}`);
}

/**
 * What makes the page wider than its window: the page's own sideways scroll; every element wider
 * than the window; every shown element reaching past the window's left or right edge, unless a
 * box that fits the window cuts it off (a visually hidden text, a clipped strip: nothing to scroll
 * to); and every container that scrolls sideways. `exempt` (a selector) is a strip made to scroll
 * sideways, passed over with what it holds reaching past the edges: by default the project's
 * section bar, with its scroll cues. Empty when the page reflows.
 */
export function sidewaysOverflow(page: Page, exempt = 'nav[aria-label="Project sections"]'): Promise<string[]> {
  return page.evaluate((exempt) => {
    const out: string[] = [];
    const width = window.innerWidth;
    const label = (el: HTMLElement) => {
      const name = `${el.tagName.toLowerCase()}${el.className && typeof el.className === "string" ? `.${el.className.trim().split(/\s+/).join(".")}` : ""}`;
      return `${name} "${(el.getAttribute("aria-label") ?? el.innerText ?? "").trim().slice(0, 30)}"`;
    };
    if (document.documentElement.scrollWidth > width) out.push(`the page scrolls sideways by ${document.documentElement.scrollWidth - width} px`);
    for (const el of document.body.querySelectorAll<HTMLElement>("*")) {
      const r = el.getBoundingClientRect();
      const style = getComputedStyle(el);
      const scrolls = (style.overflowX === "auto" || style.overflowX === "scroll") && el.scrollWidth > el.clientWidth + 1;
      if (scrolls && !el.matches(exempt)) out.push(`${label(el)} scrolls sideways by ${el.scrollWidth - el.clientWidth} px`);
      // Wider than the window counts wherever it stands, cut off or not.
      if (r.width > width + 0.5) out.push(`${label(el)} is ${Math.round(r.width)} px wide`);
      if (r.width > width + 0.5 || r.width === 0 || r.height === 0 || style.visibility === "hidden" || el.closest(exempt)) continue;
      if (r.left >= -0.5 && r.right <= width + 0.5) continue;
      let clipped = false;
      for (let up = el.parentElement; up && up !== document.body && !clipped; up = up.parentElement) {
        const box = up.getBoundingClientRect();
        clipped = ["hidden", "clip"].includes(getComputedStyle(up).overflowX) && box.left >= -0.5 && box.right <= width + 0.5;
      }
      if (!clipped) out.push(`${label(el)} reaches ${Math.round(r.left)}–${Math.round(r.right)} px`);
    }
    return out;
  }, exempt);
}

/** Fails, naming the culprits, when the page is wider than its window (see `sidewaysOverflow`). */
export async function expectNoSidewaysScroll(page: Page, what: string): Promise<void> {
  expect(await sidewaysOverflow(page), `${what} wider than the window`).toEqual([]);
}
