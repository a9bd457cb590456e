// Brings the field a click in the preview asked for into view in the form and focuses it: an image's
// edit button, a list item's title, or the named field of the section's card.
import type { SelectRequest } from "./sitePreview";

export function focusSelection(
  root: HTMLElement | null,
  request: SelectRequest,
): void {
  const card = [
    ...(root?.querySelectorAll<HTMLElement>("[data-section]") ?? []),
  ].find((e) => e.dataset.section === request.sectionId);
  if (!card) return;
  card.scrollIntoView?.({ behavior: "smooth", block: "start" });
  const index = request.index ?? 0;
  if (request.field === "images") {
    const edit = card.querySelector<HTMLElement>(
      `[data-edit-image="${index}"]`,
    );
    if (edit) {
      edit.click();
      return;
    }
  }
  const field =
    request.field === "items"
      ? card.querySelector<HTMLElement>(`[data-item-title="${index}"]`)
      : request.field === "images"
        ? card.querySelector<HTMLElement>("[data-images-button]")
        : card.querySelector<HTMLElement>(`[data-field="${request.field}"]`);
  (field ?? card.querySelector<HTMLElement>("input, textarea, button"))?.focus({
    preventScroll: true,
  });
}
