import type { UiUser } from "../store/uiStore";

/** The name to show for a user: the display name, else first and last name; empty when none. */
export function displayNameOf(user: UiUser | null): string {
  if (!user) return "";
  if (typeof user.displayName === "string" && user.displayName.trim() !== "") return user.displayName.trim();
  return [user.firstName, user.lastName].filter((p): p is string => typeof p === "string" && p.trim() !== "").join(" ");
}

export function emailOf(user: UiUser | null): string {
  return user && typeof user.email === "string" ? user.email : "";
}
