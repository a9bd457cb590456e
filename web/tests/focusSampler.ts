// Where the focus is while an action runs, read in the page every 50 ms: a control that turns
// disabled or is replaced while busy drops the focus to the page body for a moment, which a
// check made only once the action is over never sees.
import type { Page } from "playwright-core";

export interface FocusSampler {
  /** Stops sampling and answers every sample taken, in order (one more is taken at the stop). */
  stop(): Promise<string[]>;
}

/** Starts reading `document.activeElement` every 50 ms: "body" for the page body, else the element's tag and name. */
export async function sampleFocus(page: Page): Promise<FocusSampler> {
  await page.evaluate(() => {
    const describe = () => {
      const el = document.activeElement;
      if (!el || el === document.body || el === document.documentElement) return "body";
      const name = (el.getAttribute("aria-label") ?? el.textContent ?? "").trim().slice(0, 40);
      return `${el.tagName.toLowerCase()} "${name}"`;
    };
    const samples: string[] = [describe()];
    const timer = setInterval(() => samples.push(describe()), 50);
    (window as unknown as { focusSampler: () => string[] }).focusSampler = () => {
      clearInterval(timer);
      samples.push(describe());
      return samples;
    };
  });
  return { stop: () => page.evaluate(() => (window as unknown as { focusSampler: () => string[] }).focusSampler()) };
}

/** The samples on the page body, with how many were taken, for a failure message; empty when none was. */
export function bodySamples(samples: readonly string[]): string {
  const onBody = samples.filter((s) => s === "body").length;
  return onBody === 0 ? "" : `${onBody} of ${samples.length} samples on the page body: ${samples.join(" | ")}`;
}
