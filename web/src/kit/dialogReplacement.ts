import { FOCUSABLE, focusableIn } from "./focusable";

// Inside a dialog, a control often gives way to what it asked for: "Check changes" becomes the
// plan, with "Publish" (disabled until confirmed) where the button stood. The focus then belongs
// at the start of that new content, at once, not on whatever control happens to be left nearby
// (in a dialog's footer that is usually "Cancel", which would dismiss the work just done).

/** Elements added to open dialogs since the focus was last placed, in the order they came. */
let added: Element[] = [];
const MAX_NOTED = 500;

/** Notes what a batch of page changes added inside dialogs. */
export function noteAddedInDialogs(records: readonly MutationRecord[]): void {
  for (const record of records) {
    if (record.type !== "childList") continue;
    for (const node of Array.from(record.addedNodes)) {
      if (node instanceof Element && node.closest("[role=dialog]")) added.push(node);
    }
  }
  if (added.length > MAX_NOTED) added = added.slice(-MAX_NOTED);
}

/** The focus was placed anew: what came before no longer stands for a lost control. */
export function forgetAddedInDialogs(): void {
  added = [];
}

const DISMISSING = /^(cancel|close|dismiss)$/i;

/** A button that closes or cancels its dialog, which the focus is never handed to on its own. */
export function isDismissing(el: Element, name: string): boolean {
  return el.closest(".tv-dialog-header") !== null ? name === "Close" : el.tagName === "BUTTON" && DISMISSING.test(name);
}

const HEADING = "h1,h2,h3,h4,h5,h6,[role=heading]";

/** The heading of `el`: itself, the first one inside it, else the one leading the section it came into. */
function headingOf(el: Element, dialog: Element): HTMLElement | null {
  if (el.matches(HEADING)) return el as HTMLElement;
  const inside = el.querySelector<HTMLElement>(HEADING);
  if (inside) return inside;
  const section = el.parentElement?.closest("section,[role=region],[role=group],fieldset");
  if (!section || section === dialog || !dialog.contains(section)) return null;
  const lead = section.querySelector<HTMLElement>(HEADING);
  return lead && lead.compareDocumentPosition(el) & Node.DOCUMENT_POSITION_FOLLOWING ? lead : null;
}

/**
 * Where the focus goes when `lost` (in a dialog) was replaced, not merely re-rendered: the first
 * content added since, by its heading (made focusable for the purpose) or else its first control
 * that does not dismiss the dialog. Undefined when nothing new came into the dialog.
 */
export function replacementInDialog(lost: HTMLElement, dialog: HTMLElement, nameOf: (el: Element) => string): HTMLElement | undefined {
  const fresh = added
    .filter((el) => el.isConnected && dialog.contains(el) && !lost.contains(el) && !el.contains(lost))
    .sort((a, b) => (a.compareDocumentPosition(b) & Node.DOCUMENT_POSITION_FOLLOWING ? -1 : 1));
  for (const el of fresh) {
    const heading = headingOf(el, dialog);
    if (heading && !heading.closest(".tv-dialog-header")) {
      if (!heading.hasAttribute("tabindex")) heading.tabIndex = -1;
      return heading;
    }
    if (!(el instanceof HTMLElement)) continue;
    const controls = el.matches(FOCUSABLE) && !el.closest("[hidden]") ? [el] : focusableIn(el);
    const control = controls.find((c) => !isDismissing(c, nameOf(c)));
    if (control) return control;
  }
  return undefined;
}
