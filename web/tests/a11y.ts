import { readFileSync } from "node:fs";
import { createRequire } from "node:module";
import type { Page } from "playwright-core";

const axeSource = readFileSync(createRequire(import.meta.url).resolve("axe-core/axe.min.js"), "utf8");

/** The rule sets every view must pass. */
const TAGS = ["wcag2a", "wcag2aa", "wcag21aa"];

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

export interface AccessibilityScope {
  /** A selector of the part to check; the whole page when absent. */
  include?: string;
  /** Selectors of parts to leave out (e.g. content of a later view not under test). */
  exclude?: string[];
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
 * Runs axe-core on what the page shows now and throws, naming every rule and element, when it
 * finds a violation of WCAG 2.0 A/AA or 2.1 AA. `what` names the view in the failure.
 */
export async function expectAccessible(page: Page, what: string, scope: AccessibilityScope = {}): Promise<void> {
  // Evaluated as a string through the debugging protocol, so a content policy of the page does not block it.
  if (!(await page.evaluate(() => "axe" in window))) await page.evaluate(axeSource);
  const violations = await page.evaluate(
    async ({ tags, include, exclude }) => {
      const axe = (window as unknown as { axe: { run: (context: unknown, options: unknown) => Promise<{ violations: unknown[] }> } }).axe;
      const context = { include: include ? [include] : [["html"]], exclude: exclude.map((s) => [s]) };
      const result = await axe.run(context, { runOnly: { type: "tag", values: tags }, resultTypes: ["violations"] });
      return result.violations;
    },
    { tags: TAGS, include: scope.include, exclude: scope.exclude ?? [] },
  );
  if (violations.length > 0) {
    throw new Error(`Accessibility violations in ${what}:\n${describeViolations(violations as AxeViolation[])}`);
  }
}
