import { fireEvent, screen } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import type { TargetDesigns } from "../backend/storeRecords";
import type { Artboard } from "../shared/design/schema";
import type { ListingLocale, NativeJob } from "../native/types";
import { AscPublishDialog } from "./AscPublishDialog";
import type { DesignServices } from "./designServices";
import { designServices } from "./designServices";
import { advance, boundCommands, until, listingRow, PROJECT, renderWith, runUpdates, storeBackendWith, uiProject, validListing } from "../shared/stores/storeTesting";

beforeEach(() => vi.useFakeTimers());
afterEach(() => vi.useRealTimers());

const button = (name: string) => screen.getByRole("button", { name }) as HTMLButtonElement;

async function open(options: { stores?: Parameters<typeof storeBackendWith>[0]; design?: DesignServices; project?: ReturnType<typeof uiProject>; initial?: boolean } = {}) {
  const { commands } = await boundCommands();
  const backend = storeBackendWith(options.stores ?? { storeListings: [listingRow(validListing())] });
  const onClose = vi.fn();
  const onPublished = vi.fn();
  const upload = vi.fn(async (_s: unknown, request: { fileName: string; body: Blob; optimize?: boolean }) => ({
    objectKey: `staged/${request.fileName}`,
    fileName: request.fileName,
    mimeType: "image/png",
    size: request.body.size,
    checksum: "x",
  }));
  renderWith(
    backend,
    <AscPublishDialog
      project={options.project ?? uiProject()}
      {...(options.initial !== undefined ? { isInitialVersion: options.initial } : {})}
      commands={commands}
      design={options.design ?? designServices}
      upload={upload as never}
      onClose={onClose}
      onPublished={onPublished}
    />,
  );
  await advance();
  return { commands, backend, onClose, onPublished, upload };
}

describe("AscPublishDialog", () => {
  it("checks, plans, publishes texts only and follows the job every second to the end", async () => {
    const { commands, backend, onPublished } = await open({ initial: true });
    const plan = vi.spyOn(commands, "planAscPublish");
    const list = vi.spyOn(commands, "listJobs");
    expect(screen.getByText("Texts only")).toBeTruthy();
    fireEvent.click(button("Check changes"));
    await advance();
    // A first version sends What's New empty even though the draft holds one.
    expect(plan.mock.calls[0]![0]).toMatchObject({
      projectId: "p1",
      appId: "1234567890",
      versionId: "demo-version",
      expectedRemoteFingerprint: "demo-remote-fingerprint",
      // The ids come from the pull "Check changes" just stored.
      locales: [{ listing: { locale: "en-US", whatsNew: "" }, appInfoLocalizationId: "demo-info-loc", versionLocalizationId: "demo-version-loc" }],
      artifacts: [],
    });
    expect(button("Publish").disabled).toBe(true);
    fireEvent.click(screen.getByLabelText("I checked these changes"));
    fireEvent.click(button("Publish"));
    await advance();
    expect(screen.getByText("Publishing to Apple…")).toBeTruthy();
    expect(screen.getByText("Step: checking your changes")).toBeTruthy();

    expect(list).not.toHaveBeenCalled();
    await advance(999);
    expect(list).not.toHaveBeenCalled();
    await advance(1);
    expect(list).toHaveBeenCalledTimes(1);
    // Texts only: a screenshot phase of the job reads as the texts being updated.
    expect(screen.getByText("Step: updating store texts")).toBeTruthy();
    // The bar shows the job's own share, not a full bar.
    const [running] = (await list.mock.results.at(-1)!.value) as { progress: number }[];
    const share = Math.round(running!.progress * 100);
    expect(share).toBeLessThan(100);
    expect(screen.getByRole("progressbar", { name: "Publish progress" }).getAttribute("aria-valuenow")).toBe(String(share));
    expect(screen.getByText(`${share}%`)).toBeTruthy();
    await advance(3000);
    expect(screen.getByText("Published to Apple")).toBeTruthy();
    await advance(5000);
    expect(list).toHaveBeenCalledTimes(4);
    expect(onPublished).toHaveBeenCalledTimes(1);
    expect(runUpdates(backend)).toEqual([
      "running: Checking the listing texts",
      "waiting: Publish plan ready for confirmation",
      "running: Native App Store publish job started",
      "completed: Texts published",
    ]);
    expect(backend.calls.some((c) => c.name === "publishArtifacts:removeForRun")).toBe(true);
  });

  it.each<[string, Partial<ListingLocale>, Partial<ListingLocale>]>([
    // App Store Connect keeps a description's last line break; the editor's checks trim it.
    ["sends a text App Store Connect ends with a line break as it holds it", { description: "A planner for dark skies.\n" }, { description: "A planner for dark skies.\n" }],
    // The last pull saw an older subtitle; the plan's own pull brings the new one into the untouched draft.
    ["sends the draft as the plan's pull merged it, not the text of an older pull", { subtitle: "Plan old trips" }, {}],
  ])("lists no text change right after a pull that found the texts in sync, and %s", async (_, before, found) => {
    const { commands } = await open({ stores: { storeListings: [listingRow(validListing("en-US", before))] } });
    const pulled = validListing("en-US", found);
    vi.spyOn(commands, "pullAscProject").mockResolvedValue({ appId: "1234567890", versionId: "demo-version", fingerprint: "fp-2", pulledAt: 2, localizations: [{ listing: pulled, appInfoLocalizationId: "ail", versionLocalizationId: "vl" }], screenshots: [] });
    const plan = vi.spyOn(commands, "planAscPublish");
    const changes = screen.getByRole("region", { name: "Changes" });
    expect(changes.textContent).toContain("Keep current textsUnchanged");
    expect(changes.textContent).not.toContain("Update texts");
    fireEvent.click(button("Check changes"));
    await advance();
    expect(plan.mock.calls[0]![0].locales).toEqual([{ listing: pulled, appInfoLocalizationId: "ail", versionLocalizationId: "vl" }]);
  });

  it("disables Publish for an empty plan and records the run as nothing to publish on close", async () => {
    const { commands, backend, onClose } = await open();
    vi.spyOn(commands, "planAscPublish").mockResolvedValueOnce({ id: "plan", operations: [], warnings: [], remoteFingerprint: "f", expiresAt: 0, keptScreenshotSets: [] });
    fireEvent.click(button("Check changes"));
    await advance();
    expect(screen.getByText("Everything on App Store Connect already matches. Nothing to send.")).toBeTruthy();
    expect(button("Nothing to publish").disabled).toBe(true);
    fireEvent.click(button("Cancel"));
    await advance();
    expect(onClose).toHaveBeenCalled();
    expect(runUpdates(backend).at(-1)).toBe("cancelled: Nothing to publish");
  });

  it("stops with the conflicted locales and marks nothing as started", async () => {
    const { commands, backend } = await open({ stores: { storeListings: [listingRow(validListing(), { draftV2: validListing("en-US", { name: "Mine" }) })] } });
    vi.spyOn(commands, "pullAscProject").mockImplementationOnce(async (input) => ({
      appId: input.appId,
      versionId: input.versionId,
      fingerprint: "g",
      pulledAt: 0,
      localizations: [{ listing: validListing("en-US", { name: "Theirs" }), versionLocalizationId: "vl" }],
      screenshots: [],
    }));
    fireEvent.click(button("Check changes"));
    await advance();
    expect(screen.getByText("en-US changed in App Store Connect as well as here. Resolve it in the Stores tab before publishing.")).toBeTruthy();
    expect(runUpdates(backend)).toEqual([]);
  });

  const failedJob = (fields: Partial<NativeJob>): NativeJob => ({
    id: "job-1",
    type: "asc_publish",
    status: "failed",
    phase: "uploading",
    progress: 0.4,
    retryCount: 0,
    cancellable: false,
    createdAt: 0,
    updatedAt: 1,
    recoveryAvailable: true,
    error: "Request timed out",
    ...fields,
  });
  const resumedRun = { _id: "run-1", projectId: "p1", kind: "publish", status: "running" as const, nativeJobId: "job-1", createdAt: 1, updatedAt: 1 };

  it.each([
    [{}, true],
    [{ retryCount: 1 }, false],
    [{ recoveryAvailable: false }, false],
    [{ error: "App Store Connect 401" }, false],
  ])("offers Undo on Apple for a failed job %o: %s", async (fields, offered) => {
    const { commands } = await boundCommands();
    vi.spyOn(commands, "listJobs").mockResolvedValue([failedJob(fields)]);
    const backend = storeBackendWith({ storeListings: [listingRow(validListing())], syncRuns: [resumedRun] });
    renderWith(backend, <AscPublishDialog project={uiProject()} commands={commands} onClose={() => {}} onPublished={() => {}} />);
    await advance();
    expect(screen.queryByRole("button", { name: "Undo on Apple" }) !== null).toBe(offered);
    // The failure is an alert, and the focus is on the safe action, never on Undo.
    expect(document.activeElement).toBe(screen.getByRole("button", { name: "Try again" }));
    expect(screen.getByRole("alert").textContent).toContain((fields as Partial<NativeJob>).error ?? "Request timed out");
  });

  it("resumes the latest running publish, undoes it, and Try again discards the run", async () => {
    const { commands } = await boundCommands();
    vi.spyOn(commands, "listJobs").mockResolvedValue([failedJob({})]);
    const retry = vi.spyOn(commands, "retryJob").mockResolvedValue(failedJob({ status: "cancelled", phase: "rolling_back", retryCount: 1 }));
    const backend = storeBackendWith({ storeListings: [listingRow(validListing())], syncRuns: [resumedRun] });
    renderWith(backend, <AscPublishDialog project={uiProject()} commands={commands} onClose={() => {}} onPublished={() => {}} />);
    await advance();
    expect(screen.getByText("Apple could not be reached")).toBeTruthy();
    fireEvent.click(button("Undo on Apple"));
    await advance();
    expect(retry).toHaveBeenCalledWith("job-1");
    expect(screen.getByText("Apple data restored")).toBeTruthy();
    fireEvent.click(button("Back"));
    await advance();
    expect(screen.getByRole("button", { name: "Check changes" })).toBeTruthy();
    expect(runUpdates(backend)).toEqual([
      "failed: Publish failed",
      "running: Restoring the previous App Store state",
      "cancelled: The earlier texts were restored; publish again to send your changes.",
      "cancelled: Failed publish attempt discarded",
    ]);
  });

  it("renders, stages and registers each screenshot of the design's locale in replace mode", async () => {
    const artboard = (id: string) => ({ id, name: id, width: 1290, height: 2796, elements: [{ assetId: "asset_7" }], revision: 2 }) as unknown as Artboard;
    const targets: TargetDesigns[] = [
      {
        target: "iphone-69-portrait",
        designs: [{ _id: "d", locale: "de-DE", name: "Phone", artboards: ["a1", "a2", "a3"].map((id) => ({ _id: id, revision: 2, document: artboard(id) as never })) }],
      },
    ];
    const rendered: string[] = [];
    const design: DesignServices = {
      ...designServices,
      hasLocaleContent: (_a, locale) => locale === "fr-FR",
      renderPng: async (a) => {
        rendered.push(a.id);
        return new Blob([new Uint8Array([137, 80, 78, 71])], { type: "image/png" });
      },
    };
    const { commands, backend, upload } = await open({
      design,
      project: uiProject(PROJECT, { document: { locale: "de-DE" }, screenshotLocales: ["de-DE"] }),
      stores: { storeListings: [listingRow(validListing("de-DE")), listingRow(validListing("fr-FR"))], designTargets: { p1: targets } },
    });
    const plan = vi.spyOn(commands, "planAscPublish");
    expect(screen.getByText("Replace with 3 designed")).toBeTruthy();
    expect(screen.getByText(/French: translated screenshots will not be sent\. Turn it on to include\./)).toBeTruthy();
    fireEvent.click(button("Check changes"));
    await until(() => plan.mock.calls.length > 0, "the plan request");
    await advance();
    expect(rendered).toEqual(["a1", "a2", "a3"]);
    expect(upload.mock.calls.map((c) => c[1].optimize)).toEqual([false, false, false]);
    const { artifacts } = plan.mock.calls[0]![0];
    expect(artifacts.map((a) => a.fileName)).toEqual([
      "Northstar-Sky-iphone-69-portrait-de-DE-1.png",
      "Northstar-Sky-iphone-69-portrait-de-DE-2.png",
      "Northstar-Sky-iphone-69-portrait-de-DE-3.png",
    ]);
    expect(artifacts[0]).toMatchObject({
      locale: "de-DE",
      displayType: "APP_IPHONE_67",
      order: 0,
      width: 1290,
      height: 2796,
      checksum: "0f4636c78f65d3639ece5a064b5ae753e3408614a14fb18ab4d7540d2c248543",
      url: expect.stringMatching(/^https:\/\/storage\.talvoy\.invalid\//),
      sourceHash: expect.stringMatching(/^[0-9a-f]{64}$/),
    });
    expect(screen.getByText("iPhone Dynamic Island (large) · German · 3 new")).toBeTruthy();

    fireEvent.click(screen.getByLabelText("I checked these changes"));
    fireEvent.click(button("Publish"));
    await advance();
    await advance(5000);
    expect(screen.getByText("Published to Apple")).toBeTruthy();
    expect(runUpdates(backend)).toEqual([
      "running: Rendering and validating App Store screenshots",
      "waiting: Publish plan ready for confirmation",
      "running: Native App Store publish job started",
      "completed: Texts and screenshots published",
    ]);
  });

  it("stops preparing at the next render when closed, and records the run as not published", async () => {
    const { commands, backend, onClose } = await open();
    let release!: () => void;
    vi.spyOn(commands, "pullAscProject").mockImplementationOnce(async (input) => {
      await new Promise<void>((r) => (release = r));
      return { appId: input.appId, versionId: input.versionId, fingerprint: "f", pulledAt: 0, localizations: [], screenshots: [] };
    });
    const plan = vi.spyOn(commands, "planAscPublish");
    fireEvent.click(button("Check changes"));
    await advance();
    expect(screen.getByText("Reading App Store")).toBeTruthy();
    fireEvent.click(button("Cancel"));
    release();
    await advance();
    expect(onClose).toHaveBeenCalled();
    expect(plan).not.toHaveBeenCalled();
    expect(runUpdates(backend)).toEqual(["running: Checking the listing texts", "cancelled: Not published"]);
  });
});
