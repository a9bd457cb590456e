import { readFileSync } from "node:fs";
import { createRequire } from "node:module";
import type { Page } from "playwright-core";

const axeSource = readFileSync(createRequire(import.meta.url).resolve("axe-core/axe.min.js"), "utf8");

/** The rule sets every view must pass: WCAG 2.0 and 2.1, levels A and AA. */
export const TAGS = ["wcag2a", "wcag2aa", "wcag21a", "wcag21aa"];

interface AxeNode {
  target: unknown[];
  failureSummary?: string;
}
interface AxeViolation {
  id: string;
  impact?: string | null;
  help: string;
  nodes: AxeNode[];
}

/** One line per failing element: rule, what it asks, the element and why it fails. */
export function describeViolations(violations: AxeViolation[]): string {
  return violations
    .flatMap((v) =>
      v.nodes.map((n) => `${v.id} (${v.impact ?? "?"}): ${v.help}\n  at ${JSON.stringify(n.target)}\n  ${(n.failureSummary ?? "").replace(/\n/g, "\n  ")}`),
    )
    .join("\n");
}

/**
 * Runs axe-core on the whole page as it shows now and throws, naming every rule and element, when it
 * finds a violation of WCAG 2.0 or 2.1, level A or AA. `what` names the view in the failure. There is
 * no narrower scope on purpose: a view is checked with everything around it (frame, open panels, dialogs).
 */
export async function expectAccessible(page: Page, what: string): Promise<void> {
  // Evaluated as a string through the debugging protocol, so a content policy of the page does not block it.
  if (!(await page.evaluate(() => "axe" in window))) await page.evaluate(axeSource);
  const violations = await page.evaluate(
    async (tags) => {
      const axe = (window as unknown as { axe: { run: (context: unknown, options: unknown) => Promise<{ violations: unknown[] }> } }).axe;
      const result = await axe.run(document, { runOnly: { type: "tag", values: tags }, resultTypes: ["violations"] });
      return result.violations;
    },
    TAGS,
  );
  if (violations.length > 0) {
    throw new Error(`Accessibility violations in ${what}:\n${describeViolations(violations as AxeViolation[])}`);
  }
}
