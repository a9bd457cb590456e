import { fireEvent, screen, within } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import type { EditorAsset, SyncRun, TargetDesigns } from "../backend/storeRecords";
import type { AscVersionSummary, NativeJob } from "../native/types";
import { createDemoBackend } from "../native/demoBackend";
import { uiStore } from "../store/uiStore";
import { sampleAscScreenshots } from "../native/demoSamples";
import { AscListingEditor } from "./AscListingEditor";
import { advance, boundCommands, until, listingRow, PROJECT, renderWith, storeBackendWith, uiProject, validListing } from "../shared/stores/storeTesting";

beforeEach(() => vi.useFakeTimers());
afterEach(() => vi.useRealTimers());

const version = (id: string, versionString: string, state: string, editable: boolean): AscVersionSummary => ({ id, versionString, platform: "IOS", state, editable });

async function openEditor(
  options: {
    rows?: ReturnType<typeof listingRow>[];
    versions?: AscVersionSummary[];
    locales?: string[];
    assets?: EditorAsset[];
    designTargets?: TargetDesigns[];
    jobs?: NativeJob[];
    syncRuns?: SyncRun[];
    /** No App Store Connect key is saved: the project names its app, but nothing here reaches it. */
    keyless?: boolean;
  } = {},
) {
  const { commands } = options.keyless ? { commands: createDemoBackend() } : await boundCommands(options.jobs);
  if (options.versions) vi.spyOn(commands, "listAscVersions").mockResolvedValue(options.versions);
  const pull = vi.spyOn(commands, "pullAscProject");
  const record = { ...PROJECT, locales: options.locales ?? PROJECT.locales };
  const backend = storeBackendWith(
    { storeListings: options.rows ?? [listingRow(validListing())], assets: options.assets ?? [], designTargets: { p1: options.designTargets ?? [] }, syncRuns: options.syncRuns ?? [] },
    record,
  );
  const project = uiProject(record);
  uiStore.setState({ projects: [project], activeProjectId: project.id });
  renderWith(backend, <AscListingEditor project={project} commands={commands} />);
  await advance();
  return { commands, backend, pull };
}

const saves = (backend: ReturnType<typeof storeBackendWith>) => backend.calls.filter((c) => c.name === "storeListings:saveDraft").map((c) => c.args);
const field = (label: string) => screen.getByLabelText(label) as HTMLInputElement;

describe("AscListingEditor", () => {
  it("shows a project linked to an app without a key as not connected, and leads to Settings", async () => {
    await openEditor({ keyless: true });
    const chip = document.querySelector(".st-app-chip")!;
    expect(chip.querySelector(".tv-dot-amber")).not.toBeNull();
    expect(chip.textContent).toContain("com.example.northstar · Needs an App Store Connect key");
    fireEvent.click(screen.getByRole("button", { name: "Open Settings" }));
    expect(screen.getByText("Next: reconnect this project to its Apple connection.")).toBeTruthy();
    expect(uiStore.getState().view).toBe("settings");
  });

  it("shows the dot green once a key is there", async () => {
    await openEditor();
    const chip = document.querySelector(".st-app-chip")!;
    expect(chip.querySelector(".tv-dot-green")).not.toBeNull();
    expect(chip.textContent).toContain("· Connected");
    expect(screen.queryByText("Next: reconnect this project to its Apple connection.")).toBeNull();
  });

  it("saves 700 ms after the last change with the stored revision, and never an over-long name", async () => {
    const { backend } = await openEditor();
    fireEvent.change(field("Subtitle"), { target: { value: "Plan" } });
    await advance(500);
    fireEvent.change(field("Subtitle"), { target: { value: "Plan nights" } });
    await advance(699);
    expect(saves(backend)).toEqual([]);
    await advance(1);
    expect(saves(backend)).toEqual([
      { projectId: "p1", locale: "en-US", schemaVersion: 2, expectedRevision: 1, draft: expect.objectContaining({ subtitle: "Plan nights" }) },
    ]);

    fireEvent.change(field("Name"), { target: { value: "x".repeat(31) } });
    await advance(2000);
    expect(saves(backend)).toHaveLength(1);
    expect(screen.getByText("App name can contain at most 30 characters")).toBeTruthy();
    expect(screen.getByText("31/30").getAttribute("data-bad")).toBe("true");

    fireEvent.change(field("Name"), { target: { value: "x".repeat(30) } });
    await advance(700);
    expect(saves(backend).at(-1)).toMatchObject({ expectedRevision: 2, draft: { name: "x".repeat(30) } });
  });

  it("shares a changed support link with every language unless the language keeps its own", async () => {
    const { backend } = await openEditor({ rows: [listingRow(validListing()), listingRow(validListing("de-DE"))], locales: ["en-US", "de-DE"] });
    fireEvent.change(field("Support URL"), { target: { value: "https://new.example/help" } });
    await advance(700);
    expect(saves(backend).map((s) => [s.locale, (s.draft as { supportUrl: string }).supportUrl])).toEqual([
      ["en-US", "https://new.example/help"],
      ["de-DE", "https://new.example/help"],
    ]);

    fireEvent.click(screen.getByLabelText("Same links in every language"));
    fireEvent.change(field("Support URL"), { target: { value: "https://own.example" } });
    await advance(700);
    expect(saves(backend).slice(2).map((s) => s.locale)).toEqual(["en-US"]);
  });

  it("moves a version in review to the only editable one, once, and pulls it", async () => {
    const { backend, pull } = await openEditor({
      versions: [version("demo-version", "1.0", "WAITING_FOR_REVIEW", false), version("v2", "1.1", "PREPARE_FOR_SUBMISSION", true)],
    });
    await until(() => pull.mock.calls.length > 0, "the pull of the new version");
    expect(backend.calls.filter((c) => c.name === "projects:bindAsc").map((c) => c.args.versionId)).toEqual(["v2"]);
    expect(pull).toHaveBeenCalledWith({ credentialId: expect.any(String), appId: "1234567890", versionId: "v2" });
    expect(uiStore.getState().projects[0]).toMatchObject({ ascVersionId: "v2", ascVersionString: "1.1" });
  });

  it("locks the form when the only version is in review and offers a new version, whose 409 has its own text", async () => {
    const { commands } = await openEditor({ versions: [version("demo-version", "1.0", "WAITING_FOR_REVIEW", false)] });
    await advance();
    expect(screen.getByText("Version 1.0 is waiting for review on Apple and can no longer be changed. Create a new version to carry on.")).toBeTruthy();
    expect(field("Name").closest("fieldset")!.disabled).toBe(true);
    expect((screen.getByRole("button", { name: "Publish" }) as HTMLButtonElement).disabled).toBe(true);

    vi.spyOn(commands, "createAscVersion").mockRejectedValueOnce("App Store Connect 409 Conflict: ENTITY_ERROR");
    fireEvent.click(screen.getByRole("button", { name: "New version" }));
    expect(field("Version").value).toBe("1.1");
    fireEvent.click(screen.getByRole("button", { name: "Create" }));
    await advance();
    expect(screen.getByText("Apple allows one version in progress at a time. Finish or cancel the other one in App Store Connect first.")).toBeTruthy();
  });

  it("treats What's New as empty before the first release, and saves it so", async () => {
    const { backend } = await openEditor({ versions: [version("demo-version", "1.0", "PREPARE_FOR_SUBMISSION", true)] });
    const whatsNew = screen.getByLabelText("What’s new") as HTMLTextAreaElement;
    expect(whatsNew.value).toBe("");
    expect(whatsNew.disabled).toBe(true);
    expect(screen.getByText("Only for updates after the first version.")).toBeTruthy();
    fireEvent.change(field("Subtitle"), { target: { value: "New" } });
    await advance(700);
    expect(saves(backend)[0]!.draft).toMatchObject({ subtitle: "New", whatsNew: "" });
  });

  it("saves pending edits before a refresh merges the store's texts", async () => {
    const { backend } = await openEditor();
    fireEvent.change(field("Subtitle"), { target: { value: "Mine" } });
    fireEvent.click(screen.getByRole("button", { name: "Refresh" }));
    await until(() => backend.calls.some((c) => c.name === "storeListings:applyPull"), "the pull");
    const order = backend.calls.map((c) => c.name).filter((n) => n === "storeListings:saveDraft" || n === "storeListings:applyPull");
    expect(order.slice(0, 2)).toEqual(["storeListings:saveDraft", "storeListings:applyPull"]);
  });

  it("judges no listing before the first Refresh, then pulls, reports the counts and enables Publish once everything is saved", async () => {
    await openEditor({ rows: [] });
    expect(screen.getByText("Next: click Refresh to load the listing from Apple.")).toBeTruthy();
    // The blank form is no listing yet: no checks, no red fields, no "Needs fixing".
    const checks = screen.getByRole("region", { name: "Checks" });
    expect(checks.textContent).toBe("ChecksEnglish (U.S.)Not loaded yet. The checks start once Refresh has loaded the listing.");
    expect(screen.getAllByText(/^en-US · /)[0]!.textContent).toBe("en-US · Not loaded");
    expect(screen.queryByText("Enter at least one keyword")).toBeNull();
    fireEvent.click(screen.getByRole("button", { name: "Refresh" }));
    await until(() => screen.queryByText("Pulled 1 language and 2 screenshots.") !== null, "the pull's message");
    expect(within(checks).getByText("All fields ready")).toBeTruthy();
    expect(screen.getAllByText(/^en-US · /)[0]!.textContent).toBe("en-US · Saved");
    expect((screen.getByRole("button", { name: "Publish" }) as HTMLButtonElement).disabled).toBe(false);
  });

  it("imports the primary language's App Store screenshots, in order, as the phone design", async () => {
    const shot = (order: number, locale: string): EditorAsset => ({
      _id: `a-${locale}-${order}`,
      projectId: "p1",
      origin: "asc",
      kind: "screenshot",
      locale,
      displayType: "APP_IPHONE_67",
      order,
      width: 1290,
      height: 2796,
      url: `https://storage.example/${locale}/${order}.png`,
      fileName: `${order}.png`,
    });
    const fetched: string[] = [];
    vi.stubGlobal("fetch", async (url: string) => {
      fetched.push(url);
      return new Response(new Uint8Array([1, 2, 3]), { headers: { "content-type": "image/png" } });
    });
    try {
      const { backend } = await openEditor({ assets: [shot(1, "en-US"), shot(0, "en-US"), shot(0, "de-DE"), shot(1, "de-DE"), shot(2, "de-DE")] });
      fireEvent.click(screen.getByRole("button", { name: "Import from App Store" }));
      await until(() => backend.calls.some((c) => c.name === "designs:create"), "the new design");
      await advance();
      expect(fetched.sort()).toEqual(["https://storage.example/en-US/0.png", "https://storage.example/en-US/1.png"]);
      const created = backend.calls.find((c) => c.name === "designs:create")!.args as { name: string; document: { target: string; artboards: { id: string; elements: { assetId?: string }[] }[] } };
      expect(created.name).toBe("iPhone Dynamic Island (large) from App Store");
      expect(created.document.target).toBe("iphone-69-portrait");
      const registered = backend.calls.filter((c) => c.name === "assets:register").map((c) => c.args.order);
      expect([...registered].sort()).toEqual([0, 1]);
      // The store's order decides the screens' order, whichever upload finished first.
      const assets = await backend.query<{ _id: string; order?: number }[]>("assets:listEditorAssets", { projectId: "p1" });
      const orderOf = (id?: string) => assets.find((a) => a._id === id)?.order;
      expect(created.document.artboards.map((a) => orderOf(a.elements[0]?.assetId))).toEqual([0, 1]);
      expect(screen.getByText("Imported 2 screenshots from App Store. Edit them in the Screenshots tab.")).toBeTruthy();
      // The phone target now has a design: nothing more to import.
      expect(screen.queryByRole("button", { name: "Import from App Store" })).toBeNull();
    } finally {
      vi.unstubAllGlobals();
    }
  });

  it("copies the Google Play phone design into the App Store's phone frame while the App Store has none", async () => {
    const artboard = (id: string) => ({ id, name: id, width: 1080, height: 1920, background: { kind: "solid", color: "#ffffff" }, elements: [], revision: 1 });
    const { backend } = await openEditor({
      designTargets: [{ target: "play-phone", designs: [{ _id: "d1", locale: "en-US", name: "Android", artboards: ["s1", "s2", "s3"].map((id) => ({ _id: id, revision: 1, document: artboard(id) })) }] }],
    });
    fireEvent.click(screen.getByRole("button", { name: "Copy Android phone design" }));
    await advance();
    const created = backend.calls.find((c) => c.name === "designs:create")!.args as { name: string; document: { target: string; artboards: { width: number; height: number }[] } };
    expect(created.name).toBe("iPhone Dynamic Island (large)");
    expect(created.document.target).toBe("iphone-69-portrait");
    expect(created.document.artboards.map((a) => [a.width, a.height])).toEqual([
      [1290, 2796],
      [1290, 2796],
      [1290, 2796],
    ]);
    expect(screen.getByText("Copied 3 screens from Android phone. Edit them in the Screenshots tab.")).toBeTruthy();
  });

  it("names the undo that a failed publish's retry runs, reads the store after the failure and after the restore, and says what the restore did", async () => {
    // Start-up resumed the publish and it failed once the store had changed: its run is still open.
    const failedJob: NativeJob = { id: "j-undone", type: "asc_publish", status: "failed", phase: "deleting_existing", progress: 1, retryCount: 0, cancellable: false, createdAt: 1, updatedAt: 1, recoveryAvailable: true, error: "App Store Connect 500: An unexpected error occurred on the server side." };
    const run: SyncRun = { _id: "r-undone", projectId: "p1", kind: "publish", status: "running", summary: "Native App Store publish job started", nativeJobId: "j-undone", createdAt: 1, updatedAt: 1 };
    const { backend, pull } = await openEditor({ jobs: [failedJob], syncRuns: [run] });
    await backend.mutation("publishArtifacts:register", { projectId: "p1", syncRunId: "r-undone", objectKey: "shot-1.png", locale: "en-US", displayType: "APP_IPHONE_67", order: 0, width: 1290, height: 2796, mimeType: "image/png", size: 10, checksum: "c" });
    await until(() => pull.mock.calls.length === 1, "the pull after the failure");
    const jobs = screen.getByRole("region", { name: "Jobs" });
    expect(within(jobs).getByText(failedJob.error!)).toBeTruthy();
    expect(within(jobs).getByText("Undo puts back the screenshots and texts the App Store had before this publish. Your designs stay.")).toBeTruthy();

    fireEvent.click(within(jobs).getByRole("button", { name: /^Undo on App Store / }));
    await advance();
    await advance(2000);
    await until(() => pull.mock.calls.length === 2, "the pull after the restore");
    const restored = within(screen.getByRole("region", { name: "Jobs" })).getByRole("status");
    expect(restored.textContent).toContain("Publish to App Store");
    expect(restored.textContent).toContain("Restored");
    expect(restored.textContent).toContain("The earlier screenshots were restored; publish again to send the new ones.");
    expect(restored.textContent).not.toContain("cancelled");
    const history = screen.getByRole("region", { name: "History" });
    await until(() => within(history).queryByText("restored") !== null, "the restored run in History");
    expect(within(history).queryByText("cancelled")).toBeNull();
    // The pulls' own message does not take the card's place.
    expect(screen.queryByText(/^Pulled /)).toBeNull();
    fireEvent.click(within(restored).getByRole("button", { name: /^Dismiss / }));
    expect(screen.queryByRole("region", { name: "Jobs" })).toBeNull();
  });

  it("runs a pull asked for while another copies the screenshots after it, so the rows end with the latest answer", async () => {
    const failedJob: NativeJob = { id: "j-queued", type: "asc_publish", status: "failed", phase: "deleting_existing", progress: 1, retryCount: 0, cancellable: false, createdAt: 1, updatedAt: 1, recoveryAvailable: true, error: "App Store Connect 500" };
    const run: SyncRun = { _id: "r-queued", projectId: "p1", kind: "publish", status: "running", nativeJobId: "j-queued", createdAt: 1, updatedAt: 1 };
    const { commands } = await boundCommands([failedJob]);
    const answers = [1, 2].map((count) => ({ appId: "1234567890", versionId: "demo-version", fingerprint: `f${count}`, pulledAt: count, localizations: [{ listing: validListing(), versionLocalizationId: "vl-en-US" }], screenshots: sampleAscScreenshots("en-US").slice(0, count) }));
    const pull = vi.spyOn(commands, "pullAscProject").mockImplementation(async () => answers[Math.min(pull.mock.calls.length - 1, 1)]!);
    // The first pull's downloads wait until let go.
    const held: (() => void)[] = [];
    const download = commands.downloadAscScreenshot.bind(commands);
    vi.spyOn(commands, "downloadAscScreenshot").mockImplementation((input) => (pull.mock.calls.length === 1 ? new Promise((go) => held.push(() => go(download(input)))) : download(input)));
    const backend = storeBackendWith({ storeListings: [listingRow(validListing())], syncRuns: [run] });
    uiStore.setState({ projects: [uiProject()], activeProjectId: "p1" });
    renderWith(backend, <AscListingEditor project={uiProject()} commands={commands} />);
    await until(() => held.length > 0, "the first pull's download");
    fireEvent.click(within(screen.getByRole("region", { name: "Jobs" })).getByRole("button", { name: /^Undo on App Store / }));
    await advance();
    await advance(2000);
    await until(() => screen.queryByText("Restored") !== null, "the restore");
    expect(pull).toHaveBeenCalledTimes(1);
    while (held.length > 0) held.shift()!();
    await until(() => pull.mock.calls.length === 2, "the pull after the restore");
    await until(() => !screen.getByRole("button", { name: "Refresh" }).hasAttribute("disabled"), "the pulls' end");
    const rows = await backend.query<{ remoteSnapshotV2?: { screenshots: unknown[] } }[]>("storeListings:byProject", { projectId: "p1" });
    expect(rows[0]!.remoteSnapshotV2!.screenshots).toHaveLength(2);
  });

  it("lists a publish an earlier start left failed, with its text and the Undo its retry runs, and keeps the editor when side reads fail", async () => {
    const failedJob: NativeJob = { id: "j1", type: "asc_publish", status: "failed", phase: "uploading", progress: 0.4, retryCount: 0, cancellable: false, createdAt: 1, updatedAt: 1, recoveryAvailable: true, error: "The publish stopped when Talvoy closed." };
    const run: SyncRun = { _id: "r1", projectId: "p1", kind: "publish_listing", provider: "apple", status: "running", summary: "Publishing to App Store Connect", nativeJobId: "j1", createdAt: 1, updatedAt: 1 };
    const { backend } = await openEditor({ jobs: [failedJob], syncRuns: [run] });
    const jobs = screen.getByRole("region", { name: "Jobs" });
    expect(within(jobs).getByText("Publish to App Store")).toBeTruthy();
    expect(within(jobs).getByText("The publish stopped when Talvoy closed.")).toBeTruthy();
    expect(within(jobs).queryByRole("button", { name: /^Retry / })).toBeNull();
    expect(within(jobs).getByRole("button", { name: /^Undo on App Store / })).toBeTruthy();

    let failing = true;
    const unavailable = () => {
      if (failing) throw new Error("Unavailable right now.");
      return [];
    };
    backend.handle({ queries: { "syncRuns:history": unavailable, "designs:listTargets": unavailable } });
    await advance();
    expect(within(screen.getByRole("region", { name: "History" })).getByRole("alert").textContent).toContain("Unavailable right now.");
    const media = screen.getByText("The designs and pictures could not load").closest("[role=alert]") as HTMLElement;
    expect(field("Name").value).toBe(validListing().name);
    failing = false;
    fireEvent.click(within(media).getByRole("button", { name: "Try again" }));
    await advance();
    expect(screen.queryByText("The designs and pictures could not load")).toBeNull();
  });
});
