import { act, fireEvent, render, screen, waitFor, within } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { client } from "../native/client";
import type { CredentialSummary } from "../native/types/shared";
import { CREDENTIALS_UPDATED_EVENT } from "./announce";
import { SettingsPage, initialSection } from "./SettingsPage";

const credential = (kind: CredentialSummary["kind"], id = `${kind}-1`, label: string = kind, configured = true): CredentialSummary => ({
  id,
  kind,
  label,
  configured,
});

const KEY = "-----BEGIN PRIVATE KEY-----\nMIGTAgEAMBMGByqGSM49AgEGCCqGSM49AwEHBHkwdwIBAQQg\n-----END PRIVATE KEY-----\n";

function fileInput(testId: string): HTMLInputElement {
  const holder = screen.getByTestId(testId);
  return (holder instanceof HTMLInputElement ? holder : holder.querySelector("input[type=file]")) as HTMLInputElement;
}
async function upload(testId: string, file: File) {
  await act(async () => {
    fireEvent.change(fileInput(testId), { target: { files: [file] } });
  });
}
/** Looks on the page only, not in the window's announcer, which may say the same words. */
const ONSCREEN = { ignore: "[data-announcer], script, style" };
/** What the window's announcer says once it has settled on a text. */
const spoken = (text: string) => waitFor(() => expect(document.querySelector("[data-announcer]")?.textContent).toBe(text));
const button = (name: string) => screen.getByRole("button", { name: new RegExp(`^${name}$`) }) as HTMLButtonElement;
const field = (name: string) => screen.getByLabelText(name) as HTMLInputElement;
const type = (name: string, value: string) => fireEvent.change(field(name), { target: { value } });

async function show(list: CredentialSummary[]) {
  vi.spyOn(client, "listCredentials").mockResolvedValue(list);
  vi.spyOn(client, "pendingAppleAdsKey").mockResolvedValue(null);
  render(<SettingsPage />);
  await waitFor(() => expect(client.listCredentials).toHaveBeenCalled());
  await act(async () => {});
}

beforeEach(() => {
  vi.restoreAllMocks();
});
afterEach(() => {
  vi.restoreAllMocks();
});

describe("the section the view opens on", () => {
  it.each([
    [[], "asc"],
    [[credential("app_store_connect"), credential("google_play")], "google_ads"],
    [[credential("app_store_connect"), credential("google_play", "p", "p", false)], "google_play"],
    [[credential("app_store_connect"), credential("google_play"), credential("google_ads"), credential("apple_ads")], "asc"],
  ] as const)("%j opens %s", (list, expected) => {
    expect(initialSection(list)).toBe(expected);
  });

  it("shows the first provider that is not connected", async () => {
    await show([credential("app_store_connect"), credential("google_play")]);
    expect(screen.getByText("Developer token")).toBeTruthy();
  });
});

describe("App Store Connect key", () => {
  it("accepts a .P8 file and refuses a .pem even when it holds a valid key", async () => {
    await show([]);
    await upload("asc-private-key-file", new File([KEY], "AuthKey_ABC.P8"));
    expect(screen.getByText("AuthKey_ABC.P8")).toBeTruthy();

    await upload("asc-private-key-file", new File([KEY], "key.pem"));
    expect(screen.getByText("Choose the .p8 file downloaded from App Store Connect.")).toBeTruthy();
    expect(screen.queryByText("AuthKey_ABC.P8")).toBeNull(); // the earlier choice is cleared

    await upload("asc-private-key-file", new File(["not a key"], "other.p8"));
    expect(screen.getByText("The selected file is not a valid App Store Connect private key.")).toBeTruthy();
  });

  it("keeps Save disabled for a team key without issuer; an individual key sends an issuer only when typed", async () => {
    await show([]);
    const save = vi.spyOn(client, "saveAscCredential").mockResolvedValue(credential("app_store_connect", "new"));
    vi.spyOn(client, "testAscConnection").mockResolvedValue({ id: "1", name: "App", bundleId: "b" } as never);
    await upload("asc-private-key-file", new File([KEY], "key.p8"));
    type("Key ID", "ABC123DEFG");
    expect(button("Save").disabled).toBe(true);

    const keyType = document.querySelector("select") as HTMLSelectElement;
    fireEvent.change(keyType, { target: { value: "individual" } });
    expect(button("Save").disabled).toBe(false);
    await act(async () => fireEvent.click(button("Save")));
    expect(save.mock.calls[0]![0]).toEqual({ label: "App Store Connect", keyType: "individual", keyId: "ABC123DEFG", privateKeyPem: KEY });
  });

  it("sends an issuer typed before switching to an individual key", async () => {
    await show([]);
    const save = vi.spyOn(client, "saveAscCredential").mockResolvedValue(credential("app_store_connect", "new"));
    vi.spyOn(client, "testAscConnection").mockResolvedValue({} as never);
    await upload("asc-private-key-file", new File([KEY], "key.p8"));
    type("Key ID", "K");
    type("Issuer ID", "issuer-1");
    fireEvent.change(document.querySelector("select") as HTMLSelectElement, { target: { value: "individual" } });
    await act(async () => fireEvent.click(button("Save")));
    expect(save.mock.calls[0]![0]).toMatchObject({ keyType: "individual", issuerId: "issuer-1" });
  });

  it("a saved key whose test fails stays listed and the form shows the failure", async () => {
    await show([]);
    vi.spyOn(client, "saveAscCredential").mockResolvedValue(credential("app_store_connect", "new"));
    vi.spyOn(client, "testAscConnection").mockRejectedValue("The key was refused by App Store Connect");
    const announced = vi.fn();
    window.addEventListener(CREDENTIALS_UPDATED_EVENT, announced);
    await upload("asc-private-key-file", new File([KEY], "key.p8"));
    type("Key ID", "K");
    type("Issuer ID", "I");
    await act(async () => fireEvent.click(button("Save")));
    window.removeEventListener(CREDENTIALS_UPDATED_EVENT, announced);
    expect(screen.getByText("The key was refused by App Store Connect")).toBeTruthy();
    expect(announced).toHaveBeenCalledTimes(1);
    // Connected now (the key is listed), yet the form stays open because replacing was never set.
    expect(screen.getAllByText("Connected").length).toBeGreaterThan(0);
    // The failure is an alert; that the key was kept is said.
    expect(screen.getByRole("alert").textContent).toContain("The key was refused by App Store Connect");
    await spoken("Saved in keyring.");
  });

  it.each([
    ["App Store Connect", "asc-private-key-file", new File([KEY], "key.p8"), "Saved in keyring. Connected. Pick the app in Store listing."],
    ["Google Play", "google-play-key-file", new File([JSON.stringify({ client_email: "a@b", private_key: "pem" })], "key.json"), "Saved in keyring. Connected. Pick the app in the Stores tab."],
  ])("says that a %s key was saved, as its form gives way to the saved-key row", async (store, fileId, file, said) => {
    await show(store === "Google Play" ? [credential("app_store_connect")] : []);
    vi.spyOn(client, "saveAscCredential").mockResolvedValue(credential("app_store_connect", "new"));
    vi.spyOn(client, "saveGooglePlayCredential").mockResolvedValue(credential("google_play", "new"));
    vi.spyOn(client, "testAscConnection").mockResolvedValue({ id: "1", name: "App", bundleId: "b" } as never);
    await upload(fileId, file);
    if (store === "App Store Connect") {
      type("Key ID", "K");
      type("Issuer ID", "I");
    }
    await act(async () => fireEvent.click(button("Save")));
    expect(screen.getByText("Saved in keyring", ONSCREEN)).toBeTruthy();
    await spoken(said);
  });
});

describe("Google Ads", () => {
  it("hand-entered client replaces a chosen file; blank token keeps Connect disabled; values go untrimmed", async () => {
    await show([credential("app_store_connect"), credential("google_play")]);
    const connect = vi.spyOn(client, "connectGoogleAds").mockResolvedValue(credential("google_ads", "g2"));
    await upload("google-oauth-client-file", new File([JSON.stringify({ installed: { client_id: "id.apps" } })], "client.json"));
    expect(screen.getByText("client.json")).toBeTruthy();

    type("Developer token", "   ");
    expect(button("Connect").disabled).toBe(true);
    type("Developer token", " token22 ");
    expect(button("Connect").disabled).toBe(false);

    type("Client ID", " my-id ");
    expect(screen.queryByText("client.json")).toBeNull();
    expect(button("Connect").disabled).toBe(true); // no secret yet: no client
    type("Client secret", "s3cret");
    await act(async () => fireEvent.click(button("Connect")));
    expect(connect.mock.calls[0]![0]).toEqual({
      label: "Google Ads",
      developerToken: " token22 ",
      oauthClientJson: '{"installed":{"client_id":"my-id","client_secret":"s3cret"}}',
    });
    expect(screen.getByText("Connected. Pick a test account in Marketing.", ONSCREEN)).toBeTruthy();
    await spoken("Connected. Pick a test account in Marketing.");
  });
});

describe("Apple Ads", () => {
  it("needs a generated key or a key file; choosing a file hides the generated public key", async () => {
    await show([credential("app_store_connect"), credential("google_play"), credential("google_ads")]);
    vi.spyOn(client, "generateAppleAdsKey").mockResolvedValue({ keyRef: "k", publicKeyPem: "-----BEGIN PUBLIC KEY-----" });
    type("Client ID", "SEARCHADS.a");
    type("Team ID", "SEARCHADS.b");
    type("Key ID", "c");
    expect(button("Connect").disabled).toBe(true);

    await act(async () => fireEvent.click(screen.getByRole("button", { name: /Generate key/ })));
    expect(screen.getByLabelText("Public key")).toBeTruthy();
    expect(button("Connect").disabled).toBe(false);

    await upload("apple-ads-key-file", new File([KEY], "mine.pem"));
    expect(screen.queryByLabelText("Public key")).toBeNull();
    expect(screen.getByText("mine.pem")).toBeTruthy();
    const save = vi.spyOn(client, "saveAppleAdsCredential").mockResolvedValue(credential("apple_ads", "a2"));
    await act(async () => fireEvent.click(button("Connect")));
    expect(save.mock.calls[0]![0]).toEqual({ label: "Apple Ads", clientId: "SEARCHADS.a", teamId: "SEARCHADS.b", keyId: "c", privateKeyPem: KEY });
    await spoken("Connected. Pick the account in Marketing.");
  });
});

describe("disconnecting", () => {
  it("asks first; cancelling calls nothing, confirming drops the entry", async () => {
    await show([credential("app_store_connect"), credential("google_play"), credential("google_ads"), credential("apple_ads")]);
    fireEvent.click(screen.getByText("Apple Search Ads"));
    const disconnect = vi.spyOn(client, "disconnectAppleAds").mockResolvedValue(null);
    fireEvent.click(button("Disconnect"));
    const dialog = await screen.findByRole("dialog");
    expect(within(dialog).getByText("Disconnect Apple Ads?")).toBeTruthy();
    await act(async () => fireEvent.click(within(dialog).getByRole("button", { name: "Cancel" })));
    expect(disconnect).not.toHaveBeenCalled();

    fireEvent.click(button("Disconnect"));
    const again = await screen.findByRole("dialog");
    await act(async () => fireEvent.click(within(again).getByRole("button", { name: "Disconnect" })));
    expect(disconnect).toHaveBeenCalledWith("apple_ads-1");
    expect(await screen.findByText("Apple Ads disconnected.", ONSCREEN)).toBeTruthy();
    await spoken("Apple Ads disconnected.");
    expect(button("Connect")).toBeTruthy();
  });
});
