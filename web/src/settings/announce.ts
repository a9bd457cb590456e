import { appKey } from "../store/identity";

/** The window event that tells every part of the interface that the saved credentials changed. */
export const CREDENTIALS_UPDATED_EVENT = appKey("credentials-updated");

export function announceCredentialsUpdated(): void {
  window.dispatchEvent(new Event(CREDENTIALS_UPDATED_EVENT));
}
