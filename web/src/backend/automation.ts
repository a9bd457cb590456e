import { hasNativeBridge } from "../native/bridge";
import { appKey } from "../store/identity";

/**
 * Automated end-to-end runs cannot sign in: with this local-storage key at "true" inside the
 * application under WebDriver, a fixed test user is signed in from the start and the hosted backend is left
 * out (no token is asked for), so the signed-in views can be driven without it.
 */
export const AUTOMATION_USER_KEY = appKey("automation-user");

/**
 * With the automation user on: a JSON document (projects, workspace, user, and whatever later
 * views read) that seeds the in-memory hosted backend used in place of the deployment.
 */
export const TEST_BACKEND_KEY = appKey("test-backend");

/** An automation setting's text; only a window driven by WebDriver (navigator.webdriver) honours one. */
export function automationSetting(key: string): string | null {
  try {
    return navigator.webdriver === true ? localStorage.getItem(key) : null;
  } catch {
    return null;
  }
}

/** Whether the automation user is on: inside the application, under WebDriver, with its setting at "true". */
export function automationUserOn(): boolean {
  return hasNativeBridge() && automationSetting(AUTOMATION_USER_KEY) === "true";
}
