/**
 * Opens an address in the user's default browser through the shell's opener; outside the
 * application, or when that fails, in a new browsing context. Never fails.
 */
export async function openExternal(url: string): Promise<void> {
  try {
    const { hasNativeBridge } = await import("../native/bridge");
    if (hasNativeBridge()) {
      const { invokeCommand } = await import("../native/invoke");
      await invokeCommand("plugin:opener|open_url", { url });
      return;
    }
  } catch {
    // Fall through to the browser.
  }
  try {
    window.open(url, "_blank", "noopener,noreferrer");
  } catch {
    // Nothing more can be done.
  }
}
