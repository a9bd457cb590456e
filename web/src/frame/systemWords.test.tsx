import { act, render, waitFor } from "@testing-library/react";
import { afterEach, describe, expect, it, vi } from "vitest";
import { KEYCHAIN_NOTE } from "../auth/SignInView";
import { client } from "../native/client";
import { SettingsPage } from "../settings/SettingsPage";

/** The interface's own sources, without tests. */
const sources = import.meta.glob(["../**/*.{ts,tsx}", "!../**/*.test.{ts,tsx}", "!../test-setup.ts"], {
  query: "?raw",
  import: "default",
  eager: true,
}) as Record<string, string>;

/** How another system names the facilities that stand in here. */
const OTHER_SYSTEMS_WORDS = /\bKeychain\b|\bthis Mac\b|\banother Mac\b|\bMac app\b(?! Store)|\bFinder\b|\bmacOS prompt\b/;

/** Lines that are comments are not shown to anybody. */
const shownLines = (source: string) =>
  source.split("\n").filter((line) => !/^\s*(\/\/|\/\*|\*)/.test(line));

afterEach(() => vi.restoreAllMocks());

describe("texts that speak of this computer's facilities", () => {
  async function settingsText() {
    // With every connection made the view opens on App Store Connect and its saved key.
    const kinds = ["app_store_connect", "google_play", "google_ads", "apple_ads"] as const;
    vi.spyOn(client, "listCredentials").mockResolvedValue(
      kinds.map((kind) => ({ id: `${kind}:1`, kind, label: "Team key", configured: true })),
    );
    vi.spyOn(client, "pendingAppleAdsKey").mockResolvedValue(null);
    render(<SettingsPage />);
    await waitFor(() => expect(client.listCredentials).toHaveBeenCalled());
    await act(async () => {});
    return document.body.textContent ?? "";
  }

  it.each([
    ["the settings view's note", settingsText, "Keys stay in the system keyring on this device."],
    ["a saved key's row", settingsText, "Saved in keyring"],
    ["the sign-in view's note while the keyring asks", async () => KEYCHAIN_NOTE,
      "Waiting for keyring access. Allow it in the system prompt or sign in."],
  ])("%s names what stands in here", async (_, shown, text) => {
    const all = await shown();
    expect(all).toContain(text);
    expect(all).not.toMatch(OTHER_SYSTEMS_WORDS);
  });

  it("no text of the built views names another system's facilities", () => {
    const files = Object.keys(sources);
    expect(files).toContain("../settings/SettingsPage.tsx");
    const found = files.flatMap((file) =>
      shownLines(sources[file] ?? "").filter((line) => OTHER_SYSTEMS_WORDS.test(line)).map((line) => `${file}: ${line.trim()}`),
    );
    expect(found).toEqual([]);
  });
});
