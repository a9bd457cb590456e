// What the designer keeps for a project on this computer: the last device, and a one-time request to
// open the assets panel.



export const rememberedKey = (projectId: string) => `talvoy:screenshot-target:${projectId}`;

export function readRemembered(projectId: string): string | null {
  try {
    return localStorage.getItem(rememberedKey(projectId));
  } catch {
    return null;
  }
}

/** A session-storage value that is taken once: read and removed. */
export function readOnce(key: string): string | null {
  try {
    const value = sessionStorage.getItem(key);
    if (value !== null) sessionStorage.removeItem(key);
    return value;
  } catch {
    return null;
  }
}
