import { act, fireEvent, screen, waitFor } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { client } from "../native/client";
import type { CredentialSummary } from "../native/types/shared";
import { uiStore } from "../store/uiStore";
import { resolveCredentials } from "./credentials";
import { marketingAssets } from "./MarketingPage";
import { project, showMarketing } from "./testSupport";

const cred = (id: string, kind: string, configured = true): CredentialSummary => ({ id, kind, label: id, configured }) as CredentialSummary;

beforeEach(() => {
  localStorage.clear();
  vi.spyOn(client, "listCredentials").mockResolvedValue([]);
});
afterEach(() => vi.restoreAllMocks());

describe("opening the Marketing section", () => {
  it.each([
    ["no open project", null, "Open a project first."],
    ["desktop targets only", [project({ targets: ["mac", "windows"] })], "Ads need an iOS app"],
    ["Android targets only", [project({ targets: ["android-phone"] })], "Ads need an iOS app"],
    ["no App Store app", [project({ ascAppId: undefined })], "Connect an iOS app first"],
    ["no target list", [project({ targets: undefined })], "Connect Apple Ads"],
    ["an iPad and a Mac", [project({ targets: ["mac", "ipad-13"] })], "Connect Apple Ads"],
  ])("with %s shows %j", async (_, projects, title) => {
    await showMarketing(projects);
    expect(await screen.findByText(title)).toBeTruthy();
  });

  it("leads to the project's General and Stores tabs", async () => {
    await showMarketing([project({ targets: ["mac"] })]);
    fireEvent.click(screen.getByRole("button", { name: "Add iOS in General" }));
    expect(uiStore.getState().projectTabs.p1).toBe("general");
  });

  it("shows a failure to resolve credentials once and then the Connect prompt", async () => {
    vi.spyOn(client, "getAppleAdsProjectCredential").mockRejectedValue(new Error("Could not open job database"));
    await showMarketing([project()]);
    expect(await screen.findByText("Could not open job database")).toBeTruthy();
    expect(screen.getByText("Connect Apple Ads")).toBeTruthy();
    expect(screen.getByText("Keys stay on this device.")).toBeTruthy();
  });

  it("remembers the network per project", async () => {
    localStorage.setItem("talvoy:ad-network:p1", "google_ads");
    localStorage.setItem("talvoy:ad-network:p2", "something else");
    await showMarketing([project(), project({ id: "p2", name: "Other" })]);
    expect(await screen.findByText("Connect Google Ads")).toBeTruthy();
    expect(screen.getByText("Preview. Works with Google Ads test accounts for now. Keys stay on this device.")).toBeTruthy();
    act(() => uiStore.setState({ activeProjectId: "p2" }));
    expect(await screen.findByText("Connect Apple Ads")).toBeTruthy();
  });
});

describe("the credential of each network", () => {
  const commands = (list: CredentialSummary[], google: string | null, apple: string | null) => ({
    listCredentials: async () => list,
    getGoogleAdsProjectCredential: async () => google,
    getAppleAdsProjectCredential: async () => apple,
  });

  it.each([
    ["the bound one over the first listed", [cred("apple_ads:1", "apple_ads"), cred("apple_ads:2", "apple_ads")], null, "apple_ads:2", { googleAds: null, appleAds: "apple_ads:2" }],
    ["the first configured without a binding", [cred("apple_ads:0", "apple_ads", false), cred("apple_ads:1", "apple_ads"), cred("apple_ads:2", "apple_ads")], null, null, { googleAds: null, appleAds: "apple_ads:1" }],
    ["each kind apart", [cred("google_ads:g", "google_ads"), cred("apple_ads:a", "apple_ads")], null, null, { googleAds: "google_ads:g", appleAds: "apple_ads:a" }],
    ["none", [cred("asc:x", "app_store_connect")], null, null, { googleAds: null, appleAds: null }],
  ])("%s", async (_, list, google, apple, expected) => {
    expect(await resolveCredentials(commands(list, google, apple), "p1")).toEqual(expected);
  });
});

it("offers icons first and only images with an address", () => {
  expect(
    marketingAssets(
      [{ _id: "i1", url: "u1" }, { _id: "i2", url: null }],
      [{ assetId: "a1", kind: "screenshot", fileName: "shot.png", url: "u2" }, { _id: "a2", kind: "background", url: "u3" }],
    ),
  ).toEqual([
    { assetId: "i1", kind: "icon", name: "App icon", url: "u1" },
    { assetId: "a1", kind: "screenshot", name: "shot.png", url: "u2" },
    { assetId: "a2", kind: "background", name: "background asset", url: "u3" },
  ]);
});

it("waits with Loading… until the credentials are known", async () => {
  let answer: (list: CredentialSummary[]) => void = () => {};
  vi.spyOn(client, "listCredentials").mockReturnValue(new Promise((resolve) => (answer = resolve)));
  await showMarketing([project()]);
  expect(screen.getByText("Loading…")).toBeTruthy();
  answer([]);
  await waitFor(() => expect(screen.getByText("Connect Apple Ads")).toBeTruthy());
});
