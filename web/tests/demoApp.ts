// The demonstration app as the browser tests drive it: a fresh start, and the settings a user
// fills in before a section has something to show.
import { expect } from "vitest";
import type { Locator, Page } from "playwright-core";
import { clearStorageOnce } from "./keyboard";

/** An App Store Connect private key in the .p8 form the demonstration's key check takes. */
export const APP_STORE_PRIVATE_KEY = "-----BEGIN PRIVATE KEY-----\nMIGTAgEAMBMGByqGSM49AgEGCCqGSM49AwEHBHkwdwIBAQQg\n-----END PRIVATE KEY-----\n";

/** The app at `address`, as a fresh profile would open it: outside hosts answer empty, and what an earlier test left in storage is cleared once. */
export async function openDemoApp(page: Page, address: string): Promise<void> {
  await page.addInitScript(clearStorageOnce);
  await page.route((url) => url.hostname !== "127.0.0.1", (route) => route.fulfill({ status: 204, body: "" }));
  await page.goto(`${address}/`);
}

/** Signs in and opens Habit Garden's store media section with its screenshots shown. */
export async function openStoreMedia(page: Page, address: string): Promise<void> {
  await openDemoApp(page, address);
  await page.getByRole("button", { name: "Continue with Google" }).click();
  await page.locator(".fr-grid").getByText("Habit Garden").click();
  await page.getByRole("navigation", { name: "Project sections" }).getByRole("button", { name: "Store Media" }).click();
  await page.getByRole("button", { name: "Add screenshot" }).waitFor();
}

/** Saves an App Store Connect key in the Settings view on screen, as the user adds it. */
export async function saveAppStoreKey(page: Page, keyId: string, issuerId: string): Promise<void> {
  await page.getByRole("textbox", { name: "Key ID" }).fill(keyId);
  await page.getByRole("textbox", { name: "Issuer ID" }).fill(issuerId);
  await page
    .getByTestId("asc-private-key-file")
    .locator("input[type=file]")
    .setInputFiles({ name: `AuthKey_${keyId}.p8`, mimeType: "application/pkcs8", buffer: Buffer.from(APP_STORE_PRIVATE_KEY) });
  await page.getByRole("button", { name: "Save", exact: true }).click();
  await page.getByRole("main").getByText("Saved in keyring").waitFor();
}

/** A Google Play service account key file's text, enough for the demonstration's key check. */
const GOOGLE_PLAY_SERVICE_ACCOUNT = JSON.stringify({ type: "service_account", client_email: "publisher@example.iam.gserviceaccount.com", private_key: "pem" });

/** Saves a Google Play key in the Settings view on screen, as the user adds it. */
export async function saveGooglePlayKey(page: Page): Promise<void> {
  await page.getByRole("complementary", { name: "Integrations" }).getByRole("button", { name: /^Google Play/ }).click();
  await page
    .getByTestId("google-play-key-file")
    .locator("input[type=file]")
    .setInputFiles({ name: "key.json", mimeType: "application/json", buffer: Buffer.from(GOOGLE_PLAY_SERVICE_ACCOUNT) });
  await page.getByRole("button", { name: "Save", exact: true }).click();
  await page.getByRole("main").getByText("Saved in keyring").waitFor();
}

/** Connects Apple Ads with a generated key in the Settings view on screen. */
export async function connectAppleAds(page: Page): Promise<void> {
  await page.getByRole("button", { name: /^Apple Search Ads/ }).click();
  await page.getByRole("button", { name: "Generate key" }).click();
  await page.getByRole("textbox", { name: "Public key" }).waitFor();
  await page.getByLabel("Client ID").fill("SEARCHADS.demo");
  await page.getByLabel("Team ID").fill("SEARCHADS.demo");
  await page.getByLabel("Key ID").fill("demo-key");
  await page.getByRole("button", { name: "Connect", exact: true }).click();
  await page.getByRole("button", { name: "Disconnect" }).waitFor();
}

/** Signs in, saves an App Store Connect key in Settings and opens Trail Notes' Stores section, not connected yet. */
export async function openStoresWithAppStoreKey(page: Page, address: string): Promise<void> {
  await openDemoApp(page, address);
  await page.getByRole("button", { name: "Continue with Google" }).click();
  await page.getByRole("button", { name: "Settings", exact: true }).click();
  await saveAppStoreKey(page, "ABCDE12345", "00000000-0000-0000-0000-000000000000");
  await openTrailNotesStores(page);
}

/** Opens Trail Notes' Stores section from anywhere in the signed-in app. */
export async function openTrailNotesStores(page: Page): Promise<void> {
  await page.getByRole("navigation", { name: "Projects" }).getByRole("button", { name: "Trail Notes" }).click();
  await page.getByRole("navigation", { name: "Project sections" }).getByRole("button", { name: "Stores" }).click();
  await page.getByRole("heading", { name: "Connect to App Store" }).waitFor();
}

/** Edits the App Store listing's name, so there is something to publish, and opens the publish dialog. */
export async function openAppStorePublish(page: Page): Promise<Locator> {
  await page.getByRole("textbox", { name: "Name" }).fill("Northstar Notes");
  const publish = page.getByRole("button", { name: "Publish", exact: true });
  await expect.poll(() => publish.isEnabled()).toBe(true);
  await publish.click();
  const dialog = page.getByRole("dialog", { name: "Publish to Apple" });
  await dialog.getByText("Texts only").waitFor();
  return dialog;
}
