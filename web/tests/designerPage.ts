// The designer's test page (tests/pages/designer.html, on the fake backend) and the helpers its
// browser test files share: each file opens its own Chromium, so vitest runs them side by side.
import { expect } from "vitest";
import type { Locator, Page } from "playwright-core";
import { collectErrors, startBrowser, type BrowserSession } from "./browser";
import type { Box } from "../src/creative/fills";

export type { Box };

export interface Designer {
  session: BrowserSession;
  openDesigner(query?: string): Promise<{ page: Page; errors: string[] }>;
  /** The designer with the library's red picture added to the first artboard by a click, the assets panel open. */
  openWithLibraryPicture(): Promise<{ page: Page; errors: string[]; panel: Locator }>;
  /** The designer with one new text, selected and no longer open for typing. */
  openWithText(): Promise<{ page: Page; errors: string[] }>;
}

/** Answers the ways a file's tests open the designer, in `session` (else a browser of its own it starts). */
export function startDesigner(session: BrowserSession = startBrowser({ width: 1400, height: 900 })): Designer {
  async function openDesigner(query = ""): Promise<{ page: Page; errors: string[] }> {
    const page = await session.newPage();
    const errors = collectErrors(page, "failed-requests");
    await page.goto(`${session.address()}/tests/pages/designer.html${query}`);
    await page.getByRole("button", { name: "Text", exact: true }).waitFor();
    return { page, errors };
  }

  async function openWithLibraryPicture(): Promise<{ page: Page; errors: string[]; panel: Locator }> {
    const opened = await openDesigner("?library");
    await opened.page.getByRole("button", { name: "Assets", exact: true }).click();
    const panel = opened.page.getByRole("region", { name: "Assets" });
    await panel.getByText("Images", { exact: true }).click();
    await panel.getByRole("button", { name: /^red\.png/ }).click();
    await expect.poll(async () => (await elements(opened.page)).length).toBe(1);
    return { ...opened, panel };
  }

  async function openWithText(): Promise<{ page: Page; errors: string[] }> {
    const opened = await openDesigner();
    await opened.page.getByRole("button", { name: "Text", exact: true }).click();
    await expect.poll(() => elements(opened.page)).toHaveLength(1);
    await endTyping(opened.page);
    return opened;
  }

  return { session, openDesigner, openWithLibraryPicture, openWithText };
}

/** Waits for a text just added to open for typing, then ends the typing with Escape; the text stays selected. */
export async function endTyping(page: Page): Promise<void> {
  // Typing starts a frame after the text is added; Escape before that would come too early.
  const typing = () => page.evaluate(() => document.activeElement?.tagName === "TEXTAREA");
  await expect.poll(typing).toBe(true);
  await page.keyboard.press("Escape");
  await expect.poll(typing).toBe(false);
}

export const elements = (page: Page, board = 0) =>
  page.evaluate((i) => (window.designerTest.document() as { artboards: { elements: { id: string; transform: Box; runs?: { text: string }[] }[] }[] }).artboards[i]!.elements, board);

/** Waits until the fonts are in and the view has stopped fitting itself (a loaded machine lays out late). */
export async function settledView(page: Page): Promise<void> {
  await page.evaluate(() => document.fonts.ready.then(() => true));
  let last: string | null = null;
  await expect
    .poll(async () => {
      const now = await page.locator("[data-view]").getAttribute("data-view");
      const same = now === last;
      last = now;
      return same;
    }, { interval: 250 })
    .toBe(true);
}

/** The screen point of a design point on an artboard slot. */
export async function screenPoint(page: Page, board: number, x: number, y: number): Promise<{ x: number; y: number }> {
  const host = page.locator("[data-view]");
  await settledView(page);
  const [vx, vy, zoom, s] = (await host.getAttribute("data-view"))!.split(",").map(Number) as [number, number, number, number];
  const area = (await host.boundingBox())!;
  const slotX = 56 / s + board * (3840 + 28 / s);
  const slotY = 92 / s;
  return { x: area.x + vx + (slotX + x) * s * zoom, y: area.y + vy + (slotY + y) * s * zoom };
}

export async function drag(page: Page, from: { x: number; y: number }, dx: number, dy: number, modifiers: string[] = []) {
  await page.mouse.move(from.x, from.y);
  for (const key of modifiers) await page.keyboard.down(key);
  await page.mouse.down();
  for (let i = 1; i <= 10; i++) await page.mouse.move(from.x + (dx * i) / 10, from.y + (dy * i) / 10);
  await page.mouse.up();
  for (const key of modifiers) await page.keyboard.up(key);
}

export const inspector = async (page: Page, label: string) => Number(await page.getByRole("complementary", { name: "Inspector" }).getByLabel(label, { exact: true }).inputValue());
