// Keystroke-to-paint in the document editor beside a bare text area holding the same text, in
// the same run: documents of 200 KB, 400 KB (the largest that can be saved), 1 MB and 5 MB, in
// the Split and the Edit view, typing one key at a time and fast (a key every 40 ms); and how
// long the preview of the pasted document takes to show (or to say that it waits for a
// shorter text) and to follow the typed keys.
//   TALVOY_BENCH=1 npx vitest run --project bench tests/documentPreview.bench.browser.ts
import { it } from "vitest";
import { cpus, loadavg } from "node:os";
import type { Page } from "playwright-core";
import { startBrowser } from "./browser";
import { scaled } from "./timeScale";

const session = startBrowser({ width: 1440, height: 900 });
const KEYSTROKES = 50;
const MARKER = "qwertzuiopasdfghjklyxcvbnm";
const SIZES: [string, number][] = [
  ["200 KB", 200 * 1024],
  ["400 KB", 400 * 1024 - 512],
  ["1 MB", 1024 * 1024],
  ["5 MB", 5 * 1024 * 1024],
];
const CADENCES = [
  ["one key at a time", false],
  ["a key every 40 ms", true],
] as const;

/** A policy-like document of about `bytes` characters: headings, paragraphs, lists, blanks, links. */
function policyText(bytes: number): string {
  const section = (n: number) =>
    [
      `## ${n}. What we collect`,
      "",
      `[Company name] collects the data you enter in the app. We keep it for [RETENTION PERIOD] and never sell it; see [our partners](https://example.com/partners/${n}).`,
      "",
      "- Account details: name and e-mail address",
      "- Usage: which screens you open, to fix faults",
      "  - crash reports, without personal data",
      "",
      "> Questions go to [Contact email].",
      "",
    ].join("\n");
  let text = "# Privacy Policy\n\n";
  for (let n = 1; text.length + 400 < bytes; n += 1) text += section(n);
  return text + "\n";
}

interface Typing {
  median: number;
  worst: number;
}

/** Records each keystroke's time from its key event to the frame after it was painted. */
async function recordKeys(page: Page) {
  await page.evaluate(() => {
    const times: number[] = [];
    (window as unknown as { keyTimes: number[] }).keyTimes = times;
    document.addEventListener(
      "keydown",
      (event) => {
        const pressed = event.timeStamp;
        requestAnimationFrame(() => {
          const channel = new MessageChannel();
          channel.port1.onmessage = () => times.push(performance.now() - pressed);
          channel.port2.postMessage(null);
        });
      },
      true,
    );
  });
}

/** Puts `text` into the focused text area as a paste would, the caret at its end. */
async function paste(page: Page, selector: string, text: string) {
  await page.locator(selector).evaluate((element, value) => {
    const area = element as HTMLTextAreaElement;
    const setValue = Object.getOwnPropertyDescriptor(HTMLTextAreaElement.prototype, "value")!.set!;
    area.focus();
    setValue.call(area, value);
    area.dispatchEvent(new Event("input", { bubbles: true }));
    area.setSelectionRange(value.length, value.length);
  }, text);
}

/**
 * Rests the pointer over the text area, as after a click into it. A page that has seen the
 * pointer hit-tests under it again after each key's layout (to update what it hovers); one that
 * never has skips that, so both pages get the same.
 */
async function pointAt(page: Page, selector: string) {
  const box = (await page.locator(selector).boundingBox())!;
  await page.mouse.move(box.x + box.width / 2, box.y + box.height / 2);
}

async function type(page: Page, fast: boolean, keys: string): Promise<Typing> {
  await page.evaluate(() => ((window as unknown as { keyTimes: number[] }).keyTimes.length = 0));
  const keyCount = () => page.evaluate(() => (window as unknown as { keyTimes: number[] }).keyTimes.length);
  if (fast) await page.keyboard.type(keys, { delay: 40 });
  else
    for (const key of keys) {
      const before = await keyCount();
      await page.keyboard.type(key);
      await page.waitForFunction((n) => (window as unknown as { keyTimes: number[] }).keyTimes.length > n, before);
      await page.waitForTimeout(60);
    }
  await page.waitForFunction(
    (n) => (window as unknown as { keyTimes: number[] }).keyTimes.length >= n,
    keys.length,
    { timeout: scaled(300_000) },
  );
  const times = await page.evaluate(() => (window as unknown as { keyTimes: number[] }).keyTimes);
  const sorted = [...times].sort((a, b) => a - b);
  return { median: sorted[Math.floor(sorted.length / 2)]!, worst: sorted.at(-1)! };
}

const keysFor = (round: number) => ` ${MARKER}${MARKER}`.slice(0, KEYSTROKES - 2) + String(round).padStart(2, "0");

/** The preview shows `text`, or says it waits for a shorter text. */
async function previewShows(page: Page, text: string): Promise<"shown" | "waits"> {
  const handle = await page.waitForFunction(
    (wanted) => {
      const waiting = document.querySelector(".pages-preview [role=status]")?.textContent ?? "";
      if (waiting.includes("shorter text")) return "waits";
      const pieces = document.querySelector(".pages-document:not([hidden])");
      return pieces?.lastElementChild?.textContent?.includes(wanted) ? "shown" : false;
    },
    text,
    { timeout: scaled(300_000), polling: 20 },
  );
  return (await handle.jsonValue()) as "shown" | "waits";
}

interface AreaLook {
  view: string;
  width: number;
  height: number;
  font: string;
  padding: string;
  border: string;
}

/** The editor's text area in a view: its size, font, padding and border, for the bare one to match. */
async function lookOf(page: Page, view: string): Promise<AreaLook> {
  return page.locator("textarea.pages-markdown").evaluate((element, name) => {
    const style = getComputedStyle(element);
    const box = element.getBoundingClientRect();
    return {
      view: name,
      width: box.width,
      height: box.height,
      font: style.font,
      padding: style.padding,
      border: style.border,
    };
  }, view);
}

/** A bare text area of the editor's size and font, alone on a page, with the same text. */
async function bare(text: string, look: AreaLook) {
  const page = await session.newPage();
  await page.setContent("<textarea id=bare></textarea>");
  await page.locator("#bare").evaluate((element, l) => {
    Object.assign((element as HTMLElement).style, {
      boxSizing: "border-box",
      width: `${l.width}px`,
      height: `${l.height}px`,
      font: l.font,
      padding: l.padding,
      border: l.border,
      resize: "none",
    });
  }, look);
  const pasted = performance.now();
  await paste(page, "#bare", text);
  await page.evaluate(() => new Promise((resolve) => requestAnimationFrame(() => setTimeout(resolve, 0))));
  await pointAt(page, "#bare");
  const rows = [`bare text area as in ${look.view}, paste: painted after ${((performance.now() - pasted) / 1000).toFixed(1)} s`];
  await recordKeys(page);
  for (const [i, [cadence, fast]] of CADENCES.entries()) {
    const t = await type(page, fast, keysFor(i));
    rows.push(`bare text area as in ${look.view}, ${cadence}: median ${t.median.toFixed(0)} ms, worst ${t.worst.toFixed(0)} ms`);
  }
  await page.close();
  return rows;
}

async function editor(text: string) {
  const page = await session.newPage();
  await page.route(
    (url) => url.hostname !== "127.0.0.1",
    (route) => route.fulfill({ status: 204, body: "" }),
  );
  await page.goto(`${session.address()}/tests/pages/pages-section.html`);
  await page
    .getByRole("navigation", { name: "Pages" })
    .getByRole("button", { name: /Terms of Service/ })
    .click();
  await page.getByRole("textbox", { name: "Markdown" }).waitFor();
  const pasted = performance.now();
  await paste(page, "textarea.pages-markdown", text);
  const shown = await previewShows(page, "What we collect");
  const rows = [`editor, paste: preview ${shown} after ${((performance.now() - pasted) / 1000).toFixed(1)} s`];
  await recordKeys(page);
  let round = 10;
  const looks: AreaLook[] = [];
  for (const view of ["Split", "Edit"] as const) {
    await page.getByRole("radiogroup", { name: "View" }).getByText(view, { exact: true }).click();
    await page.locator("textarea.pages-markdown").evaluate((element) => {
      const area = element as HTMLTextAreaElement;
      area.focus();
      area.setSelectionRange(area.value.length, area.value.length);
    });
    await pointAt(page, "textarea.pages-markdown");
    looks.push(await lookOf(page, view));
    for (const [cadence, fast] of CADENCES) {
      const keys = keysFor((round += 1));
      const t = await type(page, fast, keys);
      let follow = "";
      if (view === "Split") {
        const typed = performance.now();
        const state = await previewShows(page, keys.trim());
        follow = `; preview ${state} ${((performance.now() - typed) / 1000).toFixed(1)} s after the last key`;
      }
      rows.push(`editor, ${view}, ${cadence}: median ${t.median.toFixed(0)} ms, worst ${t.worst.toFixed(0)} ms${follow}`);
    }
  }
  await page.close();
  return { rows, looks };
}

it.each(SIZES)("keystroke-to-paint with a %s document", async (label, bytes) => {
  const text = policyText(bytes);
  const before = loadavg()[0]!.toFixed(1);
  const { rows, looks } = await editor(text);
  for (const look of looks) rows.push(...(await bare(text, look)));
  const after = loadavg()[0]!.toFixed(1);
  console.log(
    `document preview, ${label} (${text.length} characters), ${KEYSTROKES} keys each, load average ${before} → ${after} on ${cpus().length} cores:\n  ` +
      rows.join("\n  "),
  );
});
