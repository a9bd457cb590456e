import { fireEvent, screen, waitFor, within } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import type { FakeBackend } from "../../backend/fakeBackend";
import { client } from "../../native/client";
import type { GoogleAdsCampaignRemote, GoogleAdsCustomer } from "../../native/types/ads";
import { callsOf, makeBackend, project, showMarketing } from "../testSupport";

let encodings = 0;
vi.mock("./campaignImage", () => ({
  // Every preparation encodes a little differently, as a real encoder may.
  prepareCampaignImage: vi.fn(async (asset: { assetId: string; name: string }) => ({
    assetId: asset.assetId,
    name: `${asset.name} 1:1`,
    mimeType: "image/jpeg",
    dataBase64: `jpeg-${++encodings}`,
    width: 1200,
    height: 1200,
  })),
}));
const { prepareCampaignImage } = await import("./campaignImage");

const CREDENTIAL = "google_ads:g1";

const customer = (id: string, testAccount: boolean, manager = false): GoogleAdsCustomer => ({
  id,
  descriptiveName: `Account ${id}`,
  currencyCode: "EUR",
  timeZone: "Europe/Bratislava",
  manager,
  testAccount,
});

const images = [{ _id: "shot", projectId: "p1", kind: "screenshot", fileName: "shot.png", url: "data:image/png;base64,AA==" }];

async function connected(backend: FakeBackend) {
  const connectionId = await backend.mutation<string>("adCampaigns:bindConnection", {
    projectId: "p1",
    accountName: "Test Client",
    currencyCode: "EUR",
    timeZone: "Europe/Bratislava",
    appId: "6450000001",
    config: { kind: "google_ads", customerId: "1234567890", testAccount: true },
  });
  await backend.mutation("adCampaigns:markConnectionSynced", { connectionId });
  return connectionId;
}

const result = (patch: Partial<GoogleAdsCampaignRemote> = {}) => ({
  campaign: {
    id: "42",
    resourceName: "customers/1234567890/campaigns/42",
    budgetResourceName: "customers/1234567890/campaignBudgets/7",
    adGroupResourceName: "customers/1234567890/adGroups/8",
    adResourceName: "customers/1234567890/adGroupAds/8~9",
    name: "Focus Timer – iOS Installs – Test",
    appId: "6450000001",
    status: "PAUSED",
    budgetMicros: 10_000_000,
    targetCpaMicros: 2_000_000,
    managed: true,
    locationIds: ["2703"],
    languageIds: ["1033"],
    headlines: ["Focus Timer", "Get Focus Timer"],
    descriptions: ["Download Focus Timer on the App Store.", "Available now on iPhone and iPad."],
    imageAssets: [{ assetId: "shot", resourceName: "customers/1234567890/assets/5", name: "shot.png 1:1", width: 1200, height: 1200 }],
    ...patch,
  },
  completedSteps: ["budget", "campaign", "targeting", "ad_group", "assets", "ad"],
});

beforeEach(() => {
  localStorage.clear();
  localStorage.setItem("talvoy:ad-network:p1", "google_ads");
  vi.spyOn(client, "listCredentials").mockResolvedValue([{ id: CREDENTIAL, kind: "google_ads", label: "Ads", configured: true }]);
  vi.mocked(prepareCampaignImage).mockClear();
});
afterEach(() => vi.restoreAllMocks());

describe("connecting a Google Ads account", () => {
  it("offers only test client accounts", async () => {
    vi.spyOn(client, "listGoogleAdsCustomers").mockResolvedValue([customer("1", false), customer("2", true, true), customer("3", true)]);
    await showMarketing([project()]);
    fireEvent.click(await screen.findByRole("button", { name: "Find accounts" }));
    const client3 = await screen.findByRole("radio", { name: /Account 3/ });
    expect((client3 as HTMLInputElement).checked).toBe(true);
    expect((screen.getByRole("radio", { name: /Account 1/ }) as HTMLInputElement).disabled).toBe(true);
    expect((screen.getByRole("radio", { name: /Account 2/ }) as HTMLInputElement).disabled).toBe(true);
    expect(screen.getByText("Production")).toBeTruthy();
    expect(screen.getByText("Test manager")).toBeTruthy();
    expect(screen.getByText("Test client")).toBeTruthy();
  });

  it("leaves Connect disabled when every account is a production one", async () => {
    vi.spyOn(client, "listGoogleAdsCustomers").mockResolvedValue([customer("1", false)]);
    await showMarketing([project()]);
    fireEvent.click(await screen.findByRole("button", { name: "Find accounts" }));
    expect(((await screen.findByRole("button", { name: "Connect" })) as HTMLButtonElement).disabled).toBe(true);
  });
});

describe("saving a campaign", () => {
  it("retries an unchanged form with the same operation and the same images", async () => {
    const create = vi.spyOn(client, "createGoogleAdsCampaign").mockRejectedValueOnce(new Error("Google Ads is busy")).mockResolvedValue(result());
    const backend = makeBackend(images);
    await connected(backend);
    await showMarketing([project()], backend);

    fireEvent.click(await screen.findByRole("button", { name: /New campaign/ }));
    const dialog = await screen.findByRole("dialog");
    fireEvent.click(within(dialog).getByRole("button", { name: "shot.png" }));
    fireEvent.click(within(dialog).getByRole("button", { name: "Create paused" }));
    expect(await within(dialog).findByText("Google Ads is busy")).toBeTruthy();
    fireEvent.click(within(dialog).getByRole("button", { name: "Create paused" }));
    await waitFor(() => expect(screen.queryByRole("dialog")).toBeNull());

    const [first, second] = create.mock.calls.map((c) => c[0]);
    expect(second!.operationId).toBe(first!.operationId);
    expect(second!.images).toEqual(first!.images);
    expect(first!.images).toHaveLength(1);
    expect(prepareCampaignImage).toHaveBeenCalledTimes(1);
    expect(first).toMatchObject({ projectId: "p1", credentialId: CREDENTIAL, customerId: "1234567890", budgetMicros: 10_000_000, targetCpaMicros: 2_000_000 });
    expect("loginCustomerId" in first!).toBe(false);
    expect(callsOf(backend, "adCampaigns:replaceAssets")).toEqual([
      {
        campaignId: expect.any(String),
        assets: [{ localAssetId: "shot", remoteAssetResourceName: "customers/1234567890/assets/5", name: "shot.png 1:1", mimeType: "image/jpeg", width: 1200, height: 1200 }],
      },
    ]);
    expect(callsOf(backend, "adCampaigns:updateOperation").at(-1)).toMatchObject({
      status: "completed",
      remoteCampaignResourceName: "customers/1234567890/campaigns/42",
      remoteAdResourceName: "customers/1234567890/adGroupAds/8~9",
    });
    expect(await screen.findByText("No data")).toBeTruthy();
  });

  it("changing the form after a failure starts a new operation with images prepared again", async () => {
    const create = vi.spyOn(client, "createGoogleAdsCampaign").mockRejectedValue(new Error("Google Ads is busy"));
    const backend = makeBackend(images);
    await connected(backend);
    await showMarketing([project()], backend);
    fireEvent.click(await screen.findByRole("button", { name: /New campaign/ }));
    const dialog = await screen.findByRole("dialog");
    fireEvent.click(within(dialog).getByRole("button", { name: "shot.png" }));
    fireEvent.click(within(dialog).getByRole("button", { name: "Create paused" }));
    await within(dialog).findByText("Google Ads is busy");
    fireEvent.change(within(dialog).getByLabelText("Headline 1"), { target: { value: "Focus Timer!" } });
    fireEvent.click(within(dialog).getByRole("button", { name: "Create paused" }));
    await waitFor(() => expect(create).toHaveBeenCalledTimes(2));
    expect(create.mock.calls[1]![0].operationId).not.toBe(create.mock.calls[0]![0].operationId);
    expect(prepareCampaignImage).toHaveBeenCalledTimes(2);
  });

  it("editing only the budget keeps the ad and its stored images", async () => {
    const update = vi.spyOn(client, "updateGoogleAdsCampaign").mockResolvedValue(result({ budgetMicros: 12_000_000 }));
    const backend = makeBackend(images);
    await connected(backend);
    vi.spyOn(client, "createGoogleAdsCampaign").mockResolvedValue(result());
    await showMarketing([project()], backend);
    fireEvent.click(await screen.findByRole("button", { name: /New campaign/ }));
    const createDialog = await screen.findByRole("dialog");
    fireEvent.click(within(createDialog).getByRole("button", { name: "shot.png" }));
    fireEvent.click(within(createDialog).getByRole("button", { name: "Create paused" }));
    await waitFor(() => expect(screen.queryByRole("dialog")).toBeNull());

    fireEvent.click(within((await screen.findByText("Focus Timer – iOS Installs – Test")).closest(".mk-row") as HTMLElement).getByRole("button", { name: "Edit" }));
    const dialog = await screen.findByRole("dialog");
    fireEvent.change(within(dialog).getByLabelText("Daily budget (EUR)"), { target: { value: "12" } });
    fireEvent.click(within(dialog).getByRole("button", { name: "Save" }));
    await waitFor(() => expect(update).toHaveBeenCalled());
    expect(update.mock.calls[0]![0]).toMatchObject({ replaceAd: false, images: [], budgetMicros: 12_000_000, currentAdResourceName: "customers/1234567890/adGroupAds/8~9" });
    await waitFor(() => expect(screen.queryByRole("dialog")).toBeNull());
    expect(callsOf(backend, "adCampaigns:replaceAssets")).toHaveLength(1);
    expect(prepareCampaignImage).toHaveBeenCalledTimes(1);
  });
});
