/** What can take the focus, by its markup alone (visibility is not looked at). */
export const FOCUSABLE = [
  "a[href]",
  "button:not(:disabled)",
  "input:not(:disabled)",
  "select:not(:disabled)",
  "textarea:not(:disabled)",
  "[tabindex]:not([tabindex='-1'])",
  "[contenteditable]:not([contenteditable='false'])",
].join(",");

function isVisible(el: HTMLElement): boolean {
  if (el.closest("[hidden]")) return false;
  for (let node: HTMLElement | null = el; node; node = node.parentElement) {
    const style = getComputedStyle(node);
    if (style.display === "none" || style.visibility === "hidden") return false;
  }
  return true;
}

/** Tab stops at one radio per group, as the browser does: the checked one, else the first. */
function isRadioStop(el: HTMLElement, root: HTMLElement): boolean {
  if (!(el instanceof HTMLInputElement) || el.type !== "radio" || !el.name) return true;
  if (el === document.activeElement) return true;
  const group = Array.from(root.querySelectorAll<HTMLInputElement>("input[type=radio]")).filter((r) => r.name === el.name && !r.disabled);
  if (group.some((r) => r === document.activeElement)) return false;
  return el === (group.find((r) => r.checked) ?? group[0]);
}

/** The focusable elements inside `root` that are visible or hold the focus, in document order. */
export function focusableIn(root: HTMLElement): HTMLElement[] {
  return Array.from(root.querySelectorAll<HTMLElement>(FOCUSABLE)).filter(
    (el) => el === document.activeElement || (el.tabIndex !== -1 && isVisible(el) && isRadioStop(el, root)),
  );
}
