// Like-named controls of one view: two buttons both called "Duplicate" leave a screen reader user
// guessing which one acts on what, and a voice-control user's "click Duplicate" finds two. Axe does
// not check this. The names are read from Chromium's own accessibility tree, which leaves out what
// assistive technology never reaches (an inert page behind a dialog, hidden parts); Playwright's
// role queries and snapshots do not leave out inert parts.
import type { Page } from "playwright-core";

interface AXNode {
  ignored: boolean;
  name?: { value?: string };
}

/** The accessible names of the buttons inside the element `selector` picks, as the accessibility tree holds them, in page order. */
export async function buttonNames(page: Page, selector = "body"): Promise<string[]> {
  const cdp = await page.context().newCDPSession(page);
  try {
    const { result } = await cdp.send("Runtime.evaluate", { expression: `document.querySelector(${JSON.stringify(selector)})` });
    if (!result.objectId) throw new Error(`Nothing on the page matches ${selector}`);
    const { nodes } = (await cdp.send("Accessibility.queryAXTree", { objectId: result.objectId, role: "button" })) as { nodes: AXNode[] };
    return nodes.filter((n) => !n.ignored).map((n) => n.name?.value ?? "");
  } finally {
    await cdp.detach();
  }
}

/** The names more than one button inside `selector` has, each as "<name> ×<count>". */
export async function likeNamedButtons(page: Page, selector = "body"): Promise<string[]> {
  const counts = new Map<string, number>();
  for (const name of await buttonNames(page, selector)) if (name !== "") counts.set(name, (counts.get(name) ?? 0) + 1);
  return [...counts].filter(([, n]) => n > 1).map(([name, n]) => `${name} ×${n}`);
}
