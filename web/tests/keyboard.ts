// Keyboard and placement checks of the browser tests: where the focus is, that it can be seen,
// walking a view with Tab, and whether a focused control lies on top, inside the window, with the
// page never wider than the window (200 % zoom).
import { expect } from "vitest";
import type { Locator, Page } from "playwright-core";

/** Shows the page as a window of `width` × `height` CSS pixels at twice the density: 200 % zoom of a window twice that size. */
export async function zoomTo200(page: Page, width = 640, height = 400): Promise<void> {
  await page.setViewportSize({ width, height });
  const cdp = await page.context().newCDPSession(page);
  await cdp.send("Emulation.setDeviceMetricsOverride", { width, height, deviceScaleFactor: 2, mobile: false });
}

/** The element with the focus, for a failure message. */
const describeFocus = (page: Page) => page.evaluate(() => document.activeElement?.outerHTML.slice(0, 160) ?? "nothing");

/** Waits until the focus is on `target`; the failure names where the focus is instead. */
export async function expectFocusOn(page: Page, target: Locator, what: string): Promise<void> {
  const handle = await target.elementHandle({ timeout: 5000 });
  try {
    await page.waitForFunction((el) => document.activeElement === el, handle, { timeout: 5000 });
  } catch {
    throw new Error(`The focus should be on ${what}, but is on ${await describeFocus(page)}`);
  }
}

/** The focused element's accessible name, as the browser's accessibility tree gives it. */
export async function focusedName(page: Page): Promise<string> {
  const focused = page.locator(":focus");
  if ((await focused.count()) === 0) return "(nothing)";
  const snapshot = await focused.first().ariaSnapshot();
  // A line with a colon after the name is quoted as a whole: - 'button "Scene 1: a.png"': Scene 1
  return /^- '?[\w-]+ "((?:[^"\\]|\\.)*)"/.exec(snapshot)?.[1] ?? snapshot.split("\n")[0]!;
}

/** Waits until the focus is on an element inside `container` (never the page body) and returns its name. */
export async function expectFocusWithin(page: Page, container: Locator, what: string): Promise<string> {
  const handle = await container.elementHandle({ timeout: 5000 });
  try {
    await page.waitForFunction((el) => document.activeElement !== document.body && !!el?.contains(document.activeElement), handle, { timeout: 5000 });
  } catch {
    throw new Error(`The focus should be within ${what}, but is on ${await describeFocus(page)}`);
  }
  return focusedName(page);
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

/** Presses a key and checks where the focus lands and that it can be seen there. */
export async function press(page: Page, key: string, expected: string | RegExp): Promise<void> {
  await page.keyboard.press(key);
  await page.waitForFunction(() => document.activeElement && document.activeElement !== document.body, undefined, { timeout: 5000 });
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
 * Presses `key` (Tab unless told) until the focus is on the control named `name`, at most `limit`
 * times; fails naming the stops passed. With `placed`, every stop on the way must also pass
 * `focusedPlacement`.
 */
export async function tabTo(page: Page, name: string | RegExp, options: { key?: string; limit?: number; placed?: boolean } = {}): Promise<void> {
  const { key = "Tab", limit = 60, placed = false } = options;
  const passed: string[] = [];
  for (let step = 0; step < limit; step++) {
    await page.keyboard.press(key);
    const now = await focusedName(page);
    if (placed) expect(await focusedPlacement(page), `"${now}" placed in the window, at ${await focusedBox(page)}`).toEqual(WELL_PLACED);
    if (typeof name === "string" ? now === name : name.test(now)) return;
    passed.push(now);
  }
  throw new Error(`No "${String(name)}" within ${limit} presses of ${key}; passed: ${passed.join(" | ")}`);
}

/** The focused element's box and the element at its centre, for a failure message. */
const focusedBox = (page: Page) =>
  page.evaluate(() => {
    const r = document.activeElement!.getBoundingClientRect();
    const hit = document.elementFromPoint(r.left + r.width / 2, r.top + r.height / 2);
    return `${Math.round(r.left)},${Math.round(r.top)} ${Math.round(r.width)} × ${Math.round(r.height)} in ${innerWidth} × ${innerHeight}, under ${hit?.outerHTML.slice(0, 80) ?? "nothing"}`;
  });

export const WELL_PLACED = { inside: true, onTop: true, whole: true };

/**
 * What the focused control looks like: whether it lies in the window, is on top (the element at its
 * centre is the control or inside it) and shows its whole text (or an ellipsis and the whole text
 * as its tooltip).
 */
export async function focusedPlacement(page: Page): Promise<{ inside: boolean; onTop: boolean; whole: boolean }> {
  return page.evaluate(() => {
    const el = document.activeElement as HTMLElement;
    const shown = el instanceof HTMLInputElement && el.offsetWidth < 4 ? (el.labels?.[0] ?? el) : el;
    const r = shown.getBoundingClientRect();
    // The browser brings a text area's caret into view, not all its rows: its first row must show.
    const bottom = el instanceof HTMLTextAreaElement ? Math.min(r.bottom, r.top + 24) : r.bottom;
    const inside = r.left >= -0.5 && r.top >= -0.5 && r.right <= window.innerWidth + 0.5 && bottom <= window.innerHeight + 0.5;
    const hit = document.elementFromPoint(r.left + r.width / 2, r.top + r.height / 2);
    const onTop = hit !== null && (shown.contains(hit) || hit.contains(shown));
    // A text shortened on purpose with an ellipsis counts as whole when its tooltip gives all of it.
    const shortened = getComputedStyle(el).textOverflow === "ellipsis" && el.title.trim() === el.innerText.trim();
    const whole = !(el instanceof HTMLButtonElement) || el.scrollWidth <= el.clientWidth + 1 || shortened;
    return { inside, onTop, whole };
  });
}

/**
 * Tabs through every control from the current focus until the focus comes back round to one it
 * has seen, checking that each one inside `within` (a selector) can be seen; returns the names in order.
 */
export async function tabThroughAll(page: Page, within: string, limit = 120): Promise<string[]> {
  const names: string[] = [];
  await page.evaluate(() => ((window as unknown as { tabSeen: Set<Element> }).tabSeen = new Set()));
  for (let step = 0; step < limit; step++) {
    await page.keyboard.press("Tab");
    const stop = await page.evaluate((selector) => {
      const el = document.activeElement;
      const seen = (window as unknown as { tabSeen: Set<Element> }).tabSeen;
      if (!el || seen.has(el)) return "again";
      seen.add(el);
      return el.closest(selector) ? "inside" : "outside";
    }, within);
    if (stop === "again") break;
    if (stop === "outside") continue;
    const name = await focusedName(page);
    names.push(name);
    expect(await focusedPlacement(page), `"${name}" placed in the window, at ${await focusedBox(page)}`).toEqual(WELL_PLACED);
  }
  return names;
}

/**
 * What makes the page wider than the window: elements whose box is wider than it, the page's own
 * sideways scroll, and containers that scroll sideways (but for those `allowed` by a selector, such
 * as a strip of tabs made to scroll). Empty when the page reflows.
 */
export function sidewaysOverflow(page: Page, allowed = ".fr-section-bar"): Promise<string[]> {
  return page.evaluate((allowedSelector) => {
    const found: string[] = [];
    const label = (el: Element) => `${el.tagName.toLowerCase()}${el.id ? `#${el.id}` : ""}${typeof el.className === "string" && el.className ? `.${el.className.split(" ")[0]}` : ""} "${(el.getAttribute("aria-label") ?? (el as HTMLElement).innerText ?? "").trim().slice(0, 30)}"`;
    const width = window.innerWidth;
    if (document.documentElement.scrollWidth > width) found.push(`the page scrolls sideways by ${document.documentElement.scrollWidth - width} px`);
    for (const el of document.querySelectorAll<HTMLElement>("body *")) {
      const box = el.getBoundingClientRect();
      if (box.width > width + 0.5) found.push(`${label(el)} is ${Math.round(box.width)} px wide`);
      const style = getComputedStyle(el);
      const scrolls = (style.overflowX === "auto" || style.overflowX === "scroll") && el.scrollWidth > el.clientWidth + 1;
      if (scrolls && !el.matches(allowedSelector)) found.push(`${label(el)} scrolls sideways by ${el.scrollWidth - el.clientWidth} px`);
    }
    return found;
  }, allowed);
}
