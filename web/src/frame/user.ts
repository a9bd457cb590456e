import type { UiUser } from "../store/uiStore";

/** The name to show for a user; empty when there is none. */
export function displayNameOf(user: UiUser | null): string {
  return typeof user?.displayName === "string" ? user.displayName.trim() : "";
}

export function emailOf(user: UiUser | null): string {
  return typeof user?.email === "string" ? user.email : "";
}
