// Keystroke-to-paint in the document editor with a 1 MB and a 5 MB document, typing one key at
// a time and typing fast (a key every 40 ms), and how long the preview takes to follow once
// typing pauses.
//   TALVOY_BENCH=1 npx vitest run --project bench tests/documentPreview.bench.browser.ts
import { it } from "vitest";
import type { Page } from "playwright-core";
import { startBrowser } from "./browser";

const session = startBrowser({ width: 1440, height: 900 });
const KEYSTROKES = 20;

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
  for (let n = 1; text.length < bytes; n += 1) text += section(n);
  return text;
}

interface Timing {
  median: number;
  worst: number;
  follow: number;
}

async function openWith(page: Page, bytes: number) {
  await page.goto(`${session.address()}/tests/pages/pages-section.html`);
  await page
    .getByRole("navigation", { name: "Pages" })
    .getByRole("button", { name: /Terms of Service/ })
    .click();
  const area = page.getByRole("textbox", { name: "Markdown" });
  await area.waitFor();
  await area.evaluate((element, text) => {
    const textarea = element as HTMLTextAreaElement;
    const setValue = Object.getOwnPropertyDescriptor(HTMLTextAreaElement.prototype, "value")!.set!;
    setValue.call(textarea, text);
    textarea.dispatchEvent(new Event("input", { bubbles: true }));
    textarea.focus();
    textarea.setSelectionRange(text.length, text.length);
  }, policyText(bytes));
  await page.waitForFunction(() => document.querySelector(".pages-document:not([hidden]) h2") !== null, undefined, {
    timeout: 120_000,
  });
  // Each keystroke's time from its key event to the frame after it was painted.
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

async function type(page: Page, fast: boolean, marker: string): Promise<Timing> {
  await page.evaluate(() => ((window as unknown as { keyTimes: number[] }).keyTimes.length = 0));
  const keyCount = () => page.evaluate(() => (window as unknown as { keyTimes: number[] }).keyTimes.length);
  if (fast) await page.keyboard.type(marker, { delay: 40 });
  else
    for (const key of marker) {
      const before = await keyCount();
      await page.keyboard.type(key);
      await page.waitForFunction((n) => (window as unknown as { keyTimes: number[] }).keyTimes.length > n, before);
      await page.waitForTimeout(60);
    }
  const typed = performance.now();
  await page.waitForFunction(
    (text) => document.querySelector(".pages-document:not([hidden])")?.lastElementChild?.textContent?.includes(text) ?? false,
    marker.trim(),
    { timeout: 120_000, polling: 50 },
  );
  const follow = performance.now() - typed;
  await page.waitForFunction((n) => (window as unknown as { keyTimes: number[] }).keyTimes.length >= n, marker.length);
  const times = await page.evaluate(() => (window as unknown as { keyTimes: number[] }).keyTimes);
  const sorted = [...times].sort((a, b) => a - b);
  return { median: sorted[Math.floor(sorted.length / 2)]!, worst: sorted.at(-1)!, follow };
}

it.each([
  ["1 MB", 1024 * 1024],
  ["5 MB", 5 * 1024 * 1024],
])("keystroke-to-paint with a %s document", async (label, bytes) => {
  const page = await session.newPage();
  await page.route(
    (url) => url.hostname !== "127.0.0.1",
    (route) => route.fulfill({ status: 204, body: "" }),
  );
  await openWith(page, bytes);
  const workers = await page.evaluate(
    () => performance.getEntriesByType("resource").filter((e) => e.name.includes("markdownWorker")).length,
  );
  for (const [cadence, fast, marker] of [
    ["one key at a time", false, " qwertzuiopasdfghjkl"],
    ["a key every 40 ms", true, " yxcvbnmqwertzuiopas"],
  ] as const) {
    const t = await type(page, fast, marker.slice(0, KEYSTROKES));
    console.log(
      `document preview, ${label}, ${cadence}: keystroke-to-paint median ${t.median.toFixed(0)} ms, worst ${t.worst.toFixed(0)} ms over ${KEYSTROKES} keys; ` +
        `preview follows ${t.follow.toFixed(0)} ms after the last key (rendered in a worker: ${workers > 0})`,
    );
  }
  await page.close();
});
