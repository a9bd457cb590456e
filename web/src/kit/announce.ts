// One polite live region for the whole window, for what happened that nothing on the page shows
// where the focus is: a campaign created in a closed dialog, a layer moved from the keyboard.

let region: HTMLElement | null = null;
let timer: ReturnType<typeof setTimeout> | undefined;

function liveRegion(): HTMLElement {
  if (region?.isConnected) return region;
  region = document.createElement("div");
  region.className = "u-sr-only";
  region.setAttribute("role", "status");
  region.setAttribute("aria-live", "polite");
  region.setAttribute("data-announcer", "");
  document.body.append(region);
  return region;
}

/** Has a screen reader say `text` once the current speech is done; the same text twice is said twice. */
export function announce(text: string): void {
  const live = liveRegion();
  live.textContent = "";
  clearTimeout(timer);
  // Emptied first and filled a moment later, so a repeated text is a change the reader notices.
  timer = setTimeout(() => {
    live.textContent = text;
  }, 50);
}

