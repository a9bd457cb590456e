import { fireEvent, screen } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import type { EditorAsset, PlayListingRow, SyncRun, TargetDesigns } from "../../backend/storeRecords";
import type { Artboard } from "../../shared/design/schema";
import { createDemoBackend } from "../../native/demoBackend";
import { samplePlayListing } from "../../native/demoSamples";
import type { NativeJob, PlayListingLocale } from "../../native/types";
import { designServices, type DesignServices } from "../designServices";
import { sha256Hex } from "../publishHashes";
import { advance, PROJECT, renderWith, runUpdates, storeBackendWith, uiProject, until } from "../../shared/stores/storeTesting";
import { endedRunSummary, PlayPublishDialog } from "./PlayPublishDialog";

beforeEach(() => vi.useFakeTimers());
afterEach(() => vi.useRealTimers());

const button = (name: string) => screen.getByRole("button", { name }) as HTMLButtonElement;

const listing = (locale: string, changes: Partial<PlayListingLocale> = {}): PlayListingLocale => ({ ...samplePlayListing, locale, ...changes });

const row = (draft: PlayListingLocale, changes: Partial<PlayListingRow> = {}): PlayListingRow => ({
  _id: `row-${draft.locale}`,
  projectId: "p1",
  locale: draft.locale,
  draft,
  revision: 1,
  remoteSnapshot: { listing: draft, images: [] },
  remoteFingerprint: "fp",
  conflictFields: [],
  ...changes,
});

const RECORD = { ...PROJECT, playPackageName: "com.example.northstar" };

const artboard = (id: string) => ({ id, name: id, width: 1080, height: 1920, elements: [], revision: 2 }) as unknown as Artboard;
const phoneDesign = (count: number, locale = "en-US"): TargetDesigns[] => [
  {
    target: "play-phone",
    designs: [
      {
        _id: "d",
        locale,
        name: "Phone",
        artboards: Array.from({ length: count }, (_, i) => ({ _id: `a${i + 1}`, revision: 2, document: artboard(`a${i + 1}`) as never })),
      },
    ],
  },
];

interface Options {
  rows?: PlayListingRow[];
  designs?: TargetDesigns[];
  assets?: EditorAsset[];
  runs?: SyncRun[];
  design?: DesignServices;
  project?: ReturnType<typeof uiProject>;
  jobs?: NativeJob[];
}

async function open(options: Options = {}) {
  const commands = createDemoBackend();
  const key = await commands.saveGooglePlayCredential({ label: "Play", serviceAccountJson: "{}" });
  await commands.bindPlayProject({ projectId: "p1", credentialId: key.id });
  if (options.jobs) vi.spyOn(commands, "listJobs").mockResolvedValue(options.jobs);
  const backend = storeBackendWith(
    {
      playListings: options.rows ?? [row(listing("en-US"))],
      designTargets: { p1: options.designs ?? [] },
      assets: options.assets ?? [],
      syncRuns: options.runs ?? [],
    },
    RECORD,
  );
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
    <PlayPublishDialog
      project={options.project ?? uiProject(RECORD)}
      commands={commands}
      design={options.design ?? designServices}
      upload={upload as never}
      onClose={onClose}
      onPublished={onPublished}
    />,
  );
  await advance();
  return { commands, backend, onClose, onPublished, upload, credentialId: key.id };
}

const graphic = (locale: string, fields: Partial<EditorAsset> = {}): EditorAsset => ({
  _id: `fg-${locale}`,
  projectId: "p1",
  locale,
  displayType: "PLAY_FEATURE_GRAPHIC",
  url: `https://storage.example/fg-${locale}.png`,
  ...fields,
});

describe("PlayPublishDialog", () => {
  it("selects the passing languages, publishes the trimmed texts and follows the job through a failed poll", async () => {
    const { commands, backend, onPublished, credentialId } = await open({
      rows: [row(listing("en-US", { title: "  Northstar  " })), row(listing("de-DE", { title: "N" })), row(listing("fr-FR"))],
    });
    const plan = vi.spyOn(commands, "planPlayPublish");
    // de-DE fails its checks, so only the others start selected.
    expect(screen.getByText("Texts only")).toBeTruthy();
    expect(screen.getByText("Ready")).toBeTruthy();
    fireEvent.click(button("Check changes"));
    await advance();
    expect(plan.mock.calls[0]![0]).toEqual({
      projectId: "p1",
      credentialId,
      packageName: "com.example.northstar",
      expectedRemoteFingerprint: "demo-play-fingerprint",
      locales: [listing("en-US"), listing("fr-FR")],
      artifacts: [],
    });
    fireEvent.click(screen.getByLabelText("I checked these changes"));
    fireEvent.click(button("Publish"));
    await advance();
    expect(screen.getByText("Publishing to Google Play…")).toBeTruthy();
    expect(screen.getByText("Step: checking your changes")).toBeTruthy();

    const list = vi.spyOn(commands, "listJobs");
    list.mockRejectedValueOnce(new Error("bridge busy"));
    await advance(999);
    expect(list).not.toHaveBeenCalled();
    await advance(1);
    expect(screen.getByText("bridge busy")).toBeTruthy();
    await advance(1000);
    expect(screen.queryByText("bridge busy")).toBeNull();
    expect(screen.getByText("Step: updating store texts")).toBeTruthy();
    await advance(3000);
    expect(screen.getByText("Published to Google Play")).toBeTruthy();
    await advance(3000);
    expect(list).toHaveBeenCalledTimes(5);
    expect(onPublished).toHaveBeenCalledTimes(1);
    expect(runUpdates(backend)).toEqual([
      "running: Checking the listing texts",
      "waiting: Publish plan ready for confirmation",
      "running: Native Google Play publish job started",
      "completed: Texts published",
    ]);
    expect(backend.calls.find((c) => c.name === "syncRuns:create")?.args).toMatchObject({ kind: "publish", provider: "google_play" });
    expect(backend.calls.some((c) => c.name === "publishArtifacts:removeForRun")).toBe(true);
  });

  it("lists no text change right after a pull that found the texts in sync, and its plan lists nothing", async () => {
    const { commands } = await open({ rows: [row(listing("en-US"))] });
    const plan = vi.spyOn(commands, "planPlayPublish");
    const changes = screen.getByRole("region", { name: "Changes" });
    expect(changes.textContent).toContain("Keep current textsUnchanged");
    expect(changes.textContent).not.toContain("Update texts");
    fireEvent.click(button("Check changes"));
    await advance();
    expect(plan.mock.calls[0]![0].locales).toEqual([listing("en-US")]);
    expect(screen.getByText("Everything on Google Play already matches. Nothing to send.")).toBeTruthy();
    expect(button("Nothing to publish").disabled).toBe(true);
  });

  it.each<[string, Partial<PlayListingLocale>, Partial<PlayListingLocale>]>([
    // Google Play keeps a description's last line break; the editor's checks trim it.
    ["sends a text Google Play ends with a line break as Google Play holds it", { fullDescription: `${samplePlayListing.fullDescription}\n` }, { fullDescription: `${samplePlayListing.fullDescription}\n` }],
    // The last pull saw an older title; the plan's own pull brings Google Play's new one into the untouched draft.
    ["sends the draft as the plan's pull merged it, not the text of an older pull", { title: "Northstar Old" }, {}],
  ])("%s", async (_, before, found) => {
    const earlier = listing("en-US", before);
    const { commands } = await open({ rows: [row(earlier)] });
    const pulled = listing("en-US", found);
    vi.spyOn(commands, "pullPlayProject").mockResolvedValue({ packageName: "com.example.northstar", fingerprint: "fp-2", pulledAt: 2, localizations: [{ listing: pulled }], images: [] });
    const plan = vi.spyOn(commands, "planPlayPublish");
    expect(screen.getByRole("region", { name: "Changes" }).textContent).toContain("Keep current texts");
    fireEvent.click(button("Check changes"));
    await advance();
    expect(plan.mock.calls[0]![0].locales).toEqual([pulled]);
  });

  it("sends a feature graphic made here in keep mode, never one mirrored from Google Play", async () => {
    const { commands } = await open({
      rows: [row(listing("en-US")), row(listing("de-DE"))],
      assets: [graphic("en-US", { fileName: "hero.png", width: 1024, height: 500 }), graphic("de-DE", { origin: "play" })],
    });
    const plan = vi.spyOn(commands, "planPlayPublish");
    // The one artifact of keep mode is the feature graphic, and the summary says so.
    expect(screen.getByText("Texts · Feature graphic")).toBeTruthy();
    expect(screen.getByText("Replace feature graphic")).toBeTruthy();
    fireEvent.click(button("Check changes"));
    await until(() => plan.mock.calls.length > 0, "the plan request");
    const url = "https://storage.example/fg-en-US.png";
    const sourceHash = await sha256Hex(new TextEncoder().encode(JSON.stringify({ slot: "featureGraphic", locale: "en-US", design: JSON.stringify(url), files: [] })));
    expect(plan.mock.calls[0]![0].artifacts).toEqual([
      { locale: "en-US", url, fileName: "hero.png", checksum: "", order: 0, imageType: "featureGraphic", width: 1024, height: 500, sourceHash },
    ]);
  });

  it("asks for more phone screenshots in replace mode and is ready again when keeping the current ones", async () => {
    await open({ designs: phoneDesign(1) });
    expect(screen.getByText("Fix first")).toBeTruthy();
    const tooFew = "Google Play needs at least 2 Android phone screenshots. Design 1 more, or keep the current ones.";
    expect(screen.getAllByText(tooFew).length).toBeGreaterThan(0);
    expect(button("Check changes").disabled).toBe(true);
    fireEvent.click(screen.getByRole("radio", { name: /Keep current/ }));
    await advance();
    expect(screen.getByText("Ready")).toBeTruthy();
    expect(screen.queryByText(tooFew)).toBeNull();
  });

  it("refuses nine phone screenshots of a language before rendering any of them", async () => {
    const renderPng = vi.fn(async () => new Blob([new Uint8Array([1])]));
    const { backend } = await open({ designs: phoneDesign(9), design: { ...designServices, renderPng } });
    fireEvent.click(button("Check changes"));
    await advance();
    expect(screen.getByText("en-US has more than 8 Android phone screenshots. Google Play allows at most 8.")).toBeTruthy();
    expect(renderPng).not.toHaveBeenCalled();
    expect(runUpdates(backend).at(-1)).toBe("failed: en-US has more than 8 Android phone screenshots. Google Play allows at most 8.");
  });

  it("renders and stages the screenshots of the screenshot languages only, and leaves kept sets out of the preview", async () => {
    const rendered: string[] = [];
    const design: DesignServices = {
      ...designServices,
      hasLocaleContent: () => true,
      renderPng: async (a) => {
        rendered.push(a.id);
        return new Blob([new Uint8Array([137, 80, 78, 71])], { type: "image/png" });
      },
    };
    const { commands, backend, upload } = await open({
      design,
      designs: [...phoneDesign(2), { target: "play-tv", designs: [{ _id: "t", locale: "en-US", name: "TV", artboards: [{ _id: "tv1", revision: 1, document: artboard("tv1") as never }] }] }],
      rows: [row(listing("en-US")), row(listing("fr-FR"))],
    });
    const plan = vi.spyOn(commands, "planPlayPublish");
    plan.mockImplementationOnce(async (input) => ({
      id: "plan-1",
      operations: [{ id: "o1", kind: "image_replace", locale: "en-US", destructive: true, summary: "Replace phone screenshots" }],
      warnings: [],
      remoteFingerprint: input.expectedRemoteFingerprint,
      expiresAt: 0,
      keptImageSets: ["en-US/tvScreenshots"],
    }));
    expect(screen.getByText("2 Android phone · 1 Android TV")).toBeTruthy();
    // fr-FR is selected but is no screenshot language: its images stay as they are.
    expect(screen.getByText(/French \(France\): translated screenshots will not be sent\. Turn it on to include\./)).toBeTruthy();
    fireEvent.click(button("Check changes"));
    await until(() => plan.mock.calls.length > 0, "the plan request");
    await advance();
    expect(rendered).toEqual(["a1", "a2", "tv1"]);
    expect(upload.mock.calls.map((c) => [c[1].fileName, c[1].optimize])).toEqual([
      ["Northstar-Sky-play-phone-en-US-1.png", false],
      ["Northstar-Sky-play-phone-en-US-2.png", false],
      ["Northstar-Sky-play-tv-en-US-1.png", false],
    ]);
    expect(plan.mock.calls[0]![0].artifacts[1]).toMatchObject({
      locale: "en-US",
      imageType: "phoneScreenshots",
      order: 1,
      width: 1080,
      height: 1920,
      checksum: "0f4636c78f65d3639ece5a064b5ae753e3408614a14fb18ab4d7540d2c248543",
      url: expect.stringMatching(/^https:\/\/storage\.talvoy\.invalid\//),
    });
    expect(screen.getAllByRole("img").map((i) => i.getAttribute("alt"))).toEqual(["Phone screenshot 1", "Phone screenshot 2"]);
    expect(runUpdates(backend)[0]).toBe("running: Rendering and validating Google Play screenshots");
    expect(backend.calls.filter((c) => c.name === "publishArtifacts:register").map((c) => c.args.displayType)).toEqual(["phoneScreenshots", "phoneScreenshots", "tvScreenshots"]);
  });

  it("offers Check again after Google Play changed, and records an empty plan closed as nothing to publish", async () => {
    const { commands, backend, onClose } = await open();
    const plan = vi.spyOn(commands, "planPlayPublish").mockRejectedValueOnce(new Error("REMOTE_CHANGED: the listing moved on"));
    fireEvent.click(button("Check changes"));
    await advance();
    expect(screen.getByText("Google Play changed while you were reviewing.")).toBeTruthy();
    plan.mockResolvedValueOnce({ id: "plan", operations: [], warnings: [], remoteFingerprint: "f", expiresAt: 0, keptImageSets: [] });
    fireEvent.click(button("Check again"));
    await advance();
    expect(screen.getByText("Everything on Google Play already matches. Nothing to send.")).toBeTruthy();
    expect(button("Nothing to publish").disabled).toBe(true);
    fireEvent.click(button("Cancel"));
    await advance();
    expect(onClose).toHaveBeenCalled();
    expect(runUpdates(backend)).toEqual([
      "running: Checking the listing texts",
      "failed: REMOTE_CHANGED: the listing moved on",
      "running: Checking the listing texts",
      "waiting: Publish plan ready for confirmation",
      "cancelled: Nothing to publish",
    ]);
  });

  const job = (fields: Partial<NativeJob>): NativeJob => ({
    id: "job-1",
    type: "play_publish",
    status: "running",
    phase: "uploading",
    progress: 0.4,
    retryCount: 0,
    cancellable: false,
    createdAt: 0,
    updatedAt: 1,
    recoveryAvailable: false,
    ...fields,
  });
  const runningRun: SyncRun = { _id: "run-1", projectId: "p1", kind: "publish", status: "running", nativeJobId: "job-1", createdAt: 1, updatedAt: 1, provider: "google_play" };

  it("reopens onto a failed job and tries it again", async () => {
    const failed = job({ status: "failed", error: "Google Play 403 at commit" });
    const { commands, backend } = await open({ runs: [runningRun], jobs: [failed] });
    expect(screen.getByText("The key can't publish this app")).toBeTruthy();
    expect(screen.queryByRole("button", { name: "Check changes" })).toBeNull();
    const retry = vi.spyOn(commands, "retryJob").mockResolvedValue(job({ status: "queued", retryCount: 1 }));
    fireEvent.click(button("Try again"));
    await advance();
    expect(retry).toHaveBeenCalledWith("job-1");
    expect(screen.getByText("Publishing to Google Play…")).toBeTruthy();
    expect(runUpdates(backend)).toEqual(["failed: Publish failed", "running: Retrying Google Play publish"]);
  });

  it("shows a completed job that carries an error as published, and records that error", async () => {
    const done = job({ status: "completed", progress: 1, error: "Listing committed; 2 image records could not be stored" });
    const { backend, onPublished } = await open({ runs: [runningRun], jobs: [done] });
    expect(screen.getByText("Published to Google Play")).toBeTruthy();
    expect(screen.getByText("Listing committed; 2 image records could not be stored")).toBeTruthy();
    expect(onPublished).toHaveBeenCalledTimes(1);
    expect(backend.calls.find((c) => c.name === "syncRuns:update")?.args).toMatchObject({
      status: "completed",
      summary: "Texts published",
      error: "Listing committed; 2 image records could not be stored",
    });
  });

  it("ignores a running job of another store", async () => {
    await open({ runs: [runningRun], jobs: [job({ type: "asc_publish" })] });
    expect(button("Check changes")).toBeTruthy();
  });

  it.each([
    ["completed", ["phoneScreenshots", "featureGraphic"], "Texts and screenshots published"],
    ["completed", ["featureGraphic"], "Texts published"],
    ["completed", [], "Texts published"],
    ["failed", ["phoneScreenshots"], "Publish failed"],
    ["cancelled", [], "Publish cancelled"],
  ])("summarises a %s run with images %j as %s", (status, types, summary) => {
    expect(endedRunSummary(status, types)).toBe(summary);
  });
});
