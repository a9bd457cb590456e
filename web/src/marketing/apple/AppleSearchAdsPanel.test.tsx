import { act, fireEvent, screen, waitFor, within } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { functionName } from "../../backend/api";
import type { FakeBackend } from "../../backend/fakeBackend";
import { client } from "../../native/client";
import type { AppleAdsCampaignRemote, AppleAdsCampaignResult, AppleAdsOrg } from "../../native/types/ads";
import { callsOf, makeBackend, project, showMarketing } from "../testSupport";

const CREDENTIAL = "apple_ads:c1";

const org = (orgId: string, orgName: string, paymentModel?: string): AppleAdsOrg => ({
  orgId,
  orgName,
  currency: "EUR",
  timeZone: "Europe/Bratislava",
  roleNames: ["API Account Manager"],
  ...(paymentModel ? { paymentModel } : {}),
});

function remote(patch: Partial<AppleAdsCampaignRemote> = {}): AppleAdsCampaignRemote {
  return {
    id: "9001",
    adGroupId: "9002",
    orgId: "777001",
    adamId: "6450000001",
    name: "Stars",
    dailyBudgetAmount: "5",
    countriesOrRegions: ["SK"],
    adChannelType: "SEARCH",
    supplySources: ["APPSTORE_SEARCH_RESULTS"],
    billingEvent: "TAPS",
    biddingStrategy: "MANUAL_CPT",
    adGroupName: "Default ad group",
    defaultBidAmount: "1",
    status: "PAUSED",
    servingStateReasons: ["PAUSED_BY_USER"],
    currency: "EUR",
    managed: true,
    ...patch,
  };
}

/** A connected project; with `synced` the first sync has happened already. */
async function connected(backend: FakeBackend, { synced = true, paymentModel }: { synced?: boolean; paymentModel?: string } = {}) {
  const connectionId = await backend.mutation<string>("adCampaigns:bindConnection", {
    projectId: "p1",
    accountName: "Sandbox Org",
    currencyCode: "EUR",
    timeZone: "Europe/Bratislava",
    appId: "6450000001",
    config: { kind: "apple_search_ads", apiVersion: "v5", orgId: "777001", roleNames: [], ...(paymentModel ? { paymentModel } : {}), dailyBudgetCeilingMicros: 20_000_000 },
  });
  if (synced) await backend.mutation("adCampaigns:markConnectionSynced", { connectionId });
  return connectionId;
}

async function storeCampaign(backend: FakeBackend, connectionId: string, patch: Partial<AppleAdsCampaignRemote> = {}) {
  const { upsertArgs } = await import("./appleAds");
  const connection = { _id: connectionId, currencyCode: "EUR" } as never;
  return backend.mutation<string>("adCampaigns:upsertCampaign", upsertArgs("p1", connection, remote(patch), patch.managed ?? true));
}

beforeEach(() => {
  localStorage.clear();
  vi.spyOn(client, "listCredentials").mockResolvedValue([{ id: CREDENTIAL, kind: "apple_ads", label: "Ads", configured: true }]);
});
afterEach(() => vi.restoreAllMocks());

const button = (name: string) => screen.getByRole("button", { name }) as HTMLButtonElement;

describe("a failed read of the campaigns", () => {
  it("shows in the panel with Try again, and the section stays", async () => {
    const backend = makeBackend();
    const watch = backend.watch.bind(backend);
    let failing = true;
    vi.spyOn(backend, "watch").mockImplementation((ref, args, onUpdate, onError) => {
      if (!failing || functionName(ref) !== "adCampaigns:workspace") return watch(ref, args, onUpdate, onError);
      queueMicrotask(() => onError?.(new Error("Campaigns are unavailable right now.")));
      return () => {};
    });
    await showMarketing([project()], backend);
    const failed = await screen.findByRole("alert");
    expect(failed.textContent).toContain("The campaigns could not load");
    expect(failed.textContent).toContain("Campaigns are unavailable right now.");
    expect(screen.queryByText("This section could not load")).toBeNull();
    failing = false;
    fireEvent.click(within(failed).getByRole("button", { name: "Try again" }));
    expect(await screen.findByRole("button", { name: "Find accounts" })).toBeTruthy();
    expect(screen.queryByRole("alert")).toBeNull();
  });
});

describe("connecting an Apple Ads organisation", () => {
  it("preselects the organisation without payment model and stores the default limit", async () => {
    const orgs = vi.spyOn(client, "listAppleAdsOrgs").mockResolvedValue([org("1", "A", "PAYG"), org("2", "B")]);
    const bind = vi.spyOn(client, "bindAppleAdsProject");
    const { backend } = await showMarketing([project()]);
    fireEvent.click(await screen.findByRole("button", { name: "Find accounts" }));
    const b = await screen.findByRole("radio", { name: /^B/ });
    expect((b as HTMLInputElement).checked).toBe(true);
    expect(orgs).toHaveBeenCalledWith(CREDENTIAL);
    fireEvent.change(screen.getByLabelText("Daily budget limit"), { target: { value: "" } });
    fireEvent.click(button("Connect"));
    await waitFor(() => expect(callsOf(backend, "adCampaigns:bindConnection")).toHaveLength(1));
    expect(bind).toHaveBeenCalledWith({ projectId: "p1", credentialId: CREDENTIAL });
    expect(callsOf(backend, "adCampaigns:bindConnection")[0]).toEqual({
      projectId: "p1",
      accountName: "B",
      currencyCode: "EUR",
      timeZone: "Europe/Bratislava",
      appId: "6450000001",
      config: { kind: "apple_search_ads", apiVersion: "v5", orgId: "2", roleNames: ["API Account Manager"], dailyBudgetCeilingMicros: 20_000_000 },
    });
    // The new connection syncs by itself once.
    await waitFor(() => expect(callsOf(backend, "adCampaigns:markConnectionSynced")).toHaveLength(1));
    expect(await screen.findByText("No campaigns yet")).toBeTruthy();
  });

  it("syncs a connection without lastSyncedAt exactly once while the view is open", async () => {
    const list = vi.spyOn(client, "listAppleAdsCampaigns").mockRejectedValue(new Error("Apple Ads is unavailable"));
    const backend = makeBackend();
    await connected(backend, { synced: false });
    await showMarketing([project()], backend);
    expect(await screen.findByText("Apple Ads is unavailable")).toBeTruthy();
    await act(async () => backend.refresh());
    fireEvent.click(screen.getByRole("button", { name: "Sync campaigns" }));
    await waitFor(() => expect(list).toHaveBeenCalledTimes(2));
    await act(async () => backend.refresh());
    expect(list).toHaveBeenCalledTimes(2);
    expect(callsOf(backend, "adCampaigns:markConnectionSynced")).toEqual([]);
  });

  it("keeps a campaign managed that the backend marks managed, and leaves campaigns Apple no longer lists", async () => {
    const backend = makeBackend();
    const connectionId = await connected(backend);
    await storeCampaign(backend, connectionId, { id: "1", name: "Ours", managed: true });
    await storeCampaign(backend, connectionId, { id: "2", name: "Gone", managed: false });
    vi.spyOn(client, "listAppleAdsCampaigns").mockResolvedValue([remote({ id: "1", name: "Ours renamed", managed: false }), remote({ id: "3", name: "Theirs", managed: false })]);
    await showMarketing([project()], backend);
    fireEvent.click(await screen.findByRole("button", { name: "Sync campaigns" }));
    await waitFor(() => expect(screen.getByText("Theirs")).toBeTruthy());
    expect(callsOf(backend, "adCampaigns:upsertCampaign").slice(-2).map((a) => [a.name, a.managed])).toEqual([
      ["Ours renamed", true],
      ["Theirs", false],
    ]);
    expect(screen.getByText("Gone")).toBeTruthy();
    expect(screen.getAllByText("From Apple Ads")).toHaveLength(2);
  });
});

describe("campaign rows", () => {
  it("shows the serving state, its reasons and the country summary", async () => {
    const backend = makeBackend();
    const connectionId = await connected(backend);
    await storeCampaign(backend, connectionId, {
      id: "1",
      name: "Seven",
      countriesOrRegions: ["SK", "CZ", "AT", "DE", "US", "GB", "FR"],
      servingStateReasons: ["PAUSED_BY_USER", "NO_PAYMENT_METHOD_ON_FILE"],
    });
    await storeCampaign(backend, connectionId, { id: "2", name: "Quiet", servingStateReasons: ["PAUSED_BY_USER"] });
    await showMarketing([project()], backend);
    const seven = (await screen.findByText("Seven")).closest(".mk-row") as HTMLElement;
    expect(within(seven).getByText("Not running")).toBeTruthy();
    expect(within(seven).getByText("Why: No payment method.")).toBeTruthy();
    expect(within(seven).getByText(/7 countries · Search results/)).toBeTruthy();
    const quiet = screen.getByText("Quiet").closest(".mk-row") as HTMLElement;
    expect(within(quiet).getByText("Paused")).toBeTruthy();
    expect(within(quiet).getByText(/\/day · SK · Search results$/)).toBeTruthy();
    expect(screen.getByText("Safe mode")).toBeTruthy();
  });

  it.each([
    [undefined, "This account has no payment method, so it will not spend."],
    ["PAYG", /^It starts spending up to .*5.* a day\.$/],
  ])("asks before enabling (payment model %s) and never before pausing", async (paymentModel, message) => {
    const status = vi.spyOn(client, "setAppleAdsCampaignStatus").mockResolvedValue(null);
    const backend = makeBackend();
    const connectionId = await connected(backend, { paymentModel });
    await storeCampaign(backend, connectionId, { id: "1", name: "Stars", status: "PAUSED" });
    await storeCampaign(backend, connectionId, { id: "2", name: "Running", status: "ENABLED" });
    await showMarketing([project()], backend);

    fireEvent.click(within((await screen.findByText("Stars")).closest(".mk-row") as HTMLElement).getByRole("button", { name: "Enable" }));
    expect(await screen.findByText("Enable Stars?")).toBeTruthy();
    expect(screen.getByText(message)).toBeTruthy();
    fireEvent.click(screen.getByRole("button", { name: "Cancel" }));
    await act(async () => {});
    expect(status).not.toHaveBeenCalled();

    fireEvent.click(within(screen.getByText("Running").closest(".mk-row") as HTMLElement).getByRole("button", { name: "Pause" }));
    await waitFor(() => expect(status).toHaveBeenCalledWith({ credentialId: CREDENTIAL, orgId: "777001", campaignId: "2", status: "PAUSED" }));
    expect(screen.queryByText("Enable Running?")).toBeNull();
    await waitFor(() => expect(callsOf(backend, "adCampaigns:updateOperation").at(-1)).toMatchObject({ status: "completed", completedSteps: ["status"] }));
  });
});

describe("the campaign dialog", () => {
  it("creates a paused campaign, stores it with its keywords, and retries a failure with the same operation", async () => {
    const result = (draftName: string): AppleAdsCampaignResult => ({
      campaign: remote({ id: "77", name: draftName, managed: true }),
      keywords: [{ id: "k1", adGroupId: "9002", text: "focus timer", matchType: "BROAD", status: "ACTIVE", deleted: false }],
      negativeKeywords: [],
      completedSteps: ["campaign", "ad_group", "keywords"],
    });
    const create = vi
      .spyOn(client, "createAppleAdsCampaign")
      .mockRejectedValueOnce(new Error("Apple Ads could not create the ad group"))
      .mockImplementation(async (draft) => result(draft.name));
    const backend = makeBackend();
    await connected(backend);
    await showMarketing([project()], backend);

    fireEvent.click(await screen.findByRole("button", { name: /New campaign/ }));
    const dialog = await screen.findByRole("dialog");
    fireEvent.click(within(dialog).getByRole("button", { name: "Create paused" }));
    expect(await within(dialog).findByText("Apple Ads could not create the ad group")).toBeTruthy();
    expect(callsOf(backend, "adCampaigns:updateOperation").at(-1)).toMatchObject({ status: "failed", error: "Apple Ads could not create the ad group" });
    fireEvent.click(within(dialog).getByRole("button", { name: "Create paused" }));
    await waitFor(() => expect(screen.queryByRole("dialog")).toBeNull());

    expect(create).toHaveBeenCalledTimes(2);
    const [first, second] = create.mock.calls.map((c) => c[0]);
    expect(second!.operationId).toBe(first!.operationId);
    expect(first).toMatchObject({ projectId: "p1", credentialId: CREDENTIAL, name: "Focus Timer – App Store Search", dailyBudgetAmount: "10", keywords: [{ text: "focus timer", matchType: "BROAD", status: "ACTIVE" }] });
    expect(callsOf(backend, "adCampaigns:upsertKeywords")[0]).toEqual({
      campaignId: expect.any(String),
      rows: [{ adGroupRemoteId: "9002", remoteKeywordId: "k1", kind: "targeting", text: "focus timer", matchType: "BROAD", status: "ACTIVE", deleted: false }],
    });
    const row = (await screen.findByText("Focus Timer – App Store Search")).closest(".mk-row") as HTMLElement;
    expect(within(row).getByText("Paused")).toBeTruthy();

    // A new dialog starts a new operation.
    fireEvent.click(screen.getByRole("button", { name: /New campaign/ }));
    fireEvent.click(within(await screen.findByRole("dialog")).getByRole("button", { name: "Create paused" }));
    await waitFor(() => expect(create).toHaveBeenCalledTimes(3));
    expect(create.mock.calls[2]![0].operationId).not.toBe(first!.operationId);
  });

  it("shows the first failed check and keeps saving disabled", async () => {
    const backend = makeBackend();
    await connected(backend);
    await showMarketing([project()], backend);
    fireEvent.click(await screen.findByRole("button", { name: /New campaign/ }));
    const dialog = await screen.findByRole("dialog");
    fireEvent.change(within(dialog).getByLabelText("Daily budget (EUR)"), { target: { value: "25" } });
    expect(within(dialog).getByText("The daily budget is above the project limit of 20.")).toBeTruthy();
    expect((within(dialog).getByRole("button", { name: "Create paused" }) as HTMLButtonElement).disabled).toBe(true);
  });

  it("edits a managed campaign with its stored keywords and sends the update", async () => {
    const update = vi.spyOn(client, "updateAppleAdsCampaign").mockImplementation(async (input) => ({
      campaign: remote({ id: input.campaignId, name: input.name, status: "ENABLED" }),
      keywords: [],
      negativeKeywords: [],
      completedSteps: ["campaign"],
    }));
    const backend = makeBackend();
    const connectionId = await connected(backend);
    const recordId = await storeCampaign(backend, connectionId, { id: "55", name: "Stars", status: "ENABLED" });
    await backend.mutation("adCampaigns:upsertKeywords", {
      campaignId: recordId,
      rows: [
        { kind: "targeting", text: "sky", matchType: "EXACT", bidAmount: "0.7", bidMicros: 700_000, status: "ACTIVE", deleted: false },
        { kind: "negative", text: "free", matchType: "BROAD", status: "ACTIVE", deleted: false },
      ],
    });
    await showMarketing([project()], backend);
    fireEvent.click(within((await screen.findByText("Stars")).closest(".mk-row") as HTMLElement).getByRole("button", { name: "Edit" }));
    const dialog = await screen.findByRole("dialog");
    expect(within(dialog).getByText("Negative keywords (1)")).toBeTruthy();
    fireEvent.click(within(dialog).getByRole("button", { name: "Save" }));
    await waitFor(() => expect(update).toHaveBeenCalled());
    expect(update.mock.calls[0]![0]).toMatchObject({
      campaignId: "55",
      adGroupId: "9002",
      status: "ENABLED",
      keywords: [{ text: "sky", matchType: "EXACT", bidAmount: "0.7", status: "ACTIVE" }],
      negativeKeywords: [{ text: "free", matchType: "BROAD", status: "ACTIVE" }],
    });
    expect(callsOf(backend, "adCampaigns:startOperation").at(-1)).toMatchObject({ campaignId: recordId, kind: "update", provider: "apple_search_ads" });
  });
});
