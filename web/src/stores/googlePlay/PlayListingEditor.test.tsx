import { fireEvent, screen, within } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import type { EditorAsset, PlayListingLocale, PlayListingRow, SyncRun, TargetDesigns } from "../../backend/storeRecords";
import { readScreenshotsMode } from "../../shared/design/rememberedModes";
import { createDemoBackend } from "../../native/demoBackend";
import { samplePlayListing } from "../../native/demoSamples";
import { selectActiveProject, uiStore, useUiStore } from "../../store/uiStore";
import type { CommandOperations } from "../../native/operations";
import { sha256Hex } from "../publishHashes";
import { advance, PROJECT, renderWith, storeBackendWith, uiProject, until } from "../../shared/stores/storeTesting";
import type { ImageMeasurer } from "./FeatureGraphicPanel";
import { PlayListingEditor, type PlayListingEditorProps } from "./PlayListingEditor";

beforeEach(() => vi.useFakeTimers());
afterEach(() => vi.useRealTimers());

const listing = (locale = "en-US", changes: Partial<PlayListingLocale> = {}): PlayListingLocale => ({
  locale,
  title: "Northstar",
  shortDescription: "Plan trips under dark skies",
  fullDescription: "A planner for dark skies.",
  video: "",
  releaseNotes: "",
  ...changes,
});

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

async function openEditor(
  options: {
    rows?: PlayListingRow[];
    locales?: string[];
    primaryLocale?: string;
    packageName?: string | null;
    targets?: string[];
    designTargets?: TargetDesigns[];
    assets?: EditorAsset[];
    syncRuns?: SyncRun[];
    extra?: Partial<PlayListingEditorProps>;
  } = {},
) {
  const commands = createDemoBackend();
  const key = await commands.saveGooglePlayCredential({ label: "Play", serviceAccountJson: "{}" });
  await commands.bindPlayProject({ projectId: "p1", credentialId: key.id });
  const record = {
    ...PROJECT,
    locales: options.locales ?? ["en-US"],
    primaryLocale: options.primaryLocale ?? "en-US",
    ...(options.packageName === null ? {} : { playPackageName: options.packageName ?? "com.example.northstar" }),
    ...(options.targets ? { targets: options.targets } : {}),
  };
  const backend = storeBackendWith({ playListings: options.rows ?? [row(listing())], designTargets: { p1: options.designTargets ?? [] }, assets: options.assets ?? [], syncRuns: options.syncRuns ?? [] }, record);
  const project = uiProject(record);
  uiStore.setState({ projects: [project], activeProjectId: project.id });
  renderWith(backend, <ActiveProjectEditor commands={commands} {...options.extra} />);
  await advance();
  return { backend, commands, credentialId: key.id };
}

/** The editor on the store's active project, as the Stores section shows it. */
function ActiveProjectEditor({ commands, ...extra }: { commands: CommandOperations } & Partial<PlayListingEditorProps>) {
  const project = useUiStore(selectActiveProject);
  return project ? <PlayListingEditor project={project} commands={commands} {...extra} /> : null;
}

const saves = (backend: ReturnType<typeof storeBackendWith>) => backend.calls.filter((c) => c.name === "playListings:saveDraft").map((c) => c.args);
const field = (label: string) => screen.getByLabelText(label) as HTMLInputElement;
const statusOf = (code: string) => screen.getAllByText(new RegExp(`^${code} · `))[0]?.textContent;

describe("PlayListingEditor", () => {
  it("judges no listing before the first Refresh has loaded it, and every language once it has", async () => {
    const blank = listing("en-US", { shortDescription: "", fullDescription: "" });
    await openEditor({ rows: [row(blank, { remoteFingerprint: undefined, remoteSnapshot: undefined })], locales: ["en-US", "ja-JP"] });
    const checks = screen.getByRole("region", { name: "Checks" });
    expect(checks.textContent).toBe("ChecksEnglish (U.S.)Not loaded yet. The checks start once Refresh has loaded the listing.");
    expect([statusOf("en-US"), statusOf("ja-JP")]).toEqual(["en-US · Not loaded", "ja-JP · Not loaded"]);
    expect(screen.queryByText("Short description is required")).toBeNull();
    expect(screen.getByText("Next: click Refresh to load the listing from Google Play.")).toBeTruthy();

    fireEvent.click(screen.getByRole("button", { name: "Refresh" }));
    await until(() => screen.queryByText("Pulled 1 language and 0 images from Google Play.") !== null, "the refresh");
    expect(within(checks).getByText("All fields ready")).toBeTruthy();
    // Japanese is not on Google Play: its empty texts are judged now that the listing is loaded.
    expect([statusOf("en-US"), statusOf("ja-JP")]).toEqual(["en-US · Saved", "ja-JP · Needs fixing"]);
  });

  it("saves 700 ms after the last change, keeps an over-long title local, and shows its message", async () => {
    const { backend } = await openEditor();
    fireEvent.change(field("Title"), { target: { value: "North" } });
    await advance(500);
    fireEvent.change(field("Title"), { target: { value: "Northstar Sky" } });
    await advance(699);
    expect(saves(backend)).toEqual([]);
    await advance(1);
    expect(saves(backend)).toEqual([{ projectId: "p1", locale: "en-US", expectedRevision: 1, draft: listing("en-US", { title: "Northstar Sky" }) }]);
    await advance();
    expect(statusOf("en-US")).toBe("en-US · Saved");

    fireEvent.change(field("Title"), { target: { value: "x".repeat(31) } });
    await advance(3000);
    expect(saves(backend)).toHaveLength(1);
    expect(screen.getByText("Title can contain at most 30 characters")).toBeTruthy();
    expect(screen.getByText("31/30").getAttribute("data-bad")).toBe("true");
    expect(statusOf("en-US")).toBe("en-US · Needs fixing");
  });

  it("keeps a language unsaved when it changed during its save, and saves again", async () => {
    const { backend } = await openEditor();
    let release: () => void = () => {};
    const original = backend.mutation.bind(backend);
    vi.spyOn(backend, "mutation").mockImplementation(async (ref, args) => {
      const result = await original(ref, args);
      if (saves(backend).length === 1) await new Promise<void>((resolve) => (release = resolve));
      return result;
    });
    fireEvent.change(field("Title"), { target: { value: "First" } });
    await advance(700);
    fireEvent.change(field("Title"), { target: { value: "Second" } });
    release();
    await advance();
    expect(statusOf("en-US")).toBe("en-US · Saving");
    await advance(700);
    expect(saves(backend).map((s) => (s.draft as PlayListingLocale).title)).toEqual(["First", "Second"]);
  });

  it("shows a failed save and tries again 700 ms after it ended", async () => {
    const { backend } = await openEditor();
    const original = backend.mutation.bind(backend);
    let failures = 1;
    vi.spyOn(backend, "mutation").mockImplementation(async (ref, args) => {
      if (failures-- > 0) throw new Error("Revision no longer matches");
      return original(ref, args);
    });
    fireEvent.change(field("Title"), { target: { value: "Again" } });
    await advance(700);
    expect(screen.getByText(/Revision no longer matches/)).toBeTruthy();
    expect(statusOf("en-US")).toBe("en-US · Saving");
    await advance(700);
    expect(statusOf("en-US")).toBe("en-US · Saved");
  });

  it("opens a Hebrew project on Google Play's code and creates new listings for unstored languages", async () => {
    await openEditor({ rows: [], locales: ["he", "de"], primaryLocale: "he" });
    expect(screen.getByRole("heading", { name: "Hebrew" })).toBeTruthy();
    expect(field("Title").value).toBe(PROJECT.name.slice(0, 30));
    expect(statusOf("iw-IL")).toBe("iw-IL · Not loaded");
    expect(statusOf("de-DE")).toBe("de-DE · Not loaded");
  });

  it("marks conflicts and resolves them with the chosen side", async () => {
    const remote = listing("en-US", { title: "Their title" });
    const { backend } = await openEditor({ rows: [row(listing(), { conflictFields: ["title"], remoteSnapshot: { listing: remote, images: [] } })] });
    expect(statusOf("en-US")).toBe("en-US · Conflict");
    expect(screen.getByText("Resolve the conflicts below before publishing.")).toBeTruthy();
    expect((screen.getByRole("button", { name: "Publish" }) as HTMLButtonElement).disabled).toBe(true);
    fireEvent.click(screen.getByRole("button", { name: "Use Google Play" }));
    await advance();
    expect(backend.calls.find((c) => c.name === "playListings:resolveConflict")?.args).toEqual({ projectId: "p1", locale: "en-US", field: "title", resolution: "remote" });
  });

  it("connects with the App Store bundle identifier as package name, then refreshes onto the pulled language", async () => {
    const { backend, commands, credentialId } = await openEditor({ rows: [], packageName: null, locales: ["fr"], primaryLocale: "fr" });
    const test = vi.spyOn(commands, "testPlayConnection");
    fireEvent.click(screen.getByRole("button", { name: "Connect" }));
    const packageField = field("Package name");
    expect(packageField.value).toBe("com.example.northstar");
    const connect = () => screen.getAllByRole("button", { name: "Connect" }).at(-1) as HTMLButtonElement;
    fireEvent.change(packageField, { target: { value: "   " } });
    expect(connect().disabled).toBe(true);
    fireEvent.change(packageField, { target: { value: " com.example.sky " } });
    fireEvent.click(connect());
    await advance();
    expect(test).toHaveBeenCalledWith({ credentialId, packageName: "com.example.sky" });
    expect(backend.calls.find((c) => c.name === "projects:bindPlay")?.args).toEqual({ projectId: "p1", packageName: "com.example.sky", appName: "Northstar" });
    expect(uiStore.getState().projects[0]).toMatchObject({ playPackageName: "com.example.sky", playAppName: "Northstar" });
    await advance();
    expect(screen.getByText("Pulled 1 language and 0 images from Google Play.")).toBeTruthy();
    expect(backend.calls.filter((c) => c.name === "playListings:applyPull")).toHaveLength(1);
    expect(screen.getByRole("heading", { name: "English (U.S.)" })).toBeTruthy();
  });

  it("keeps the dialog open with the message when the key cannot read the app", async () => {
    const { commands, backend } = await openEditor({ rows: [], packageName: null });
    vi.spyOn(commands, "testPlayConnection").mockRejectedValue(new Error("Google Play 404 Not Found: package not found"));
    fireEvent.click(screen.getByRole("button", { name: "Connect" }));
    fireEvent.click(screen.getAllByRole("button", { name: "Connect" }).at(-1)!);
    await advance();
    expect(screen.getByRole("dialog")).toBeTruthy();
    expect(screen.getAllByText(/package not found|Google Play/).length).toBeGreaterThan(0);
    expect(backend.calls.some((c) => c.name === "projects:bindPlay")).toBe(false);
  });

  it("takes a 1024 × 500 JPEG as the language's feature graphic and refuses other sizes and unreadable files", async () => {
    let size: { width: number; height: number } | null = { width: 1024, height: 501 };
    const measure: ImageMeasurer = async () => {
      if (!size) throw new Error("decode failed");
      return size;
    };
    const upload = vi.fn(async (_s: unknown, request: { fileName: string; mimeType: string; body: Blob }) => ({
      objectKey: `assets/${request.fileName}`,
      fileName: request.fileName,
      mimeType: request.mimeType,
      size: request.body.size,
      checksum: "x",
    }));
    const { backend } = await openEditor({ extra: { measure, upload: upload as never } });
    const choose = async () => {
      const file = new File([new Uint8Array([255, 216, 255])], "hero.jpg", { type: "image/jpeg" });
      fireEvent.change(screen.getByTestId("feature-graphic-file"), { target: { files: [file] } });
      await advance();
    };
    await choose();
    expect(screen.getByText("The feature graphic must be exactly 1024 × 500")).toBeTruthy();
    size = null;
    await choose();
    expect(screen.getByText("The selected file is not a readable image")).toBeTruthy();
    expect(upload).not.toHaveBeenCalled();

    size = { width: 1024, height: 500 };
    await choose();
    await until(() => screen.queryByText("Feature graphic saved for en-US.") !== null, "the saved notice");
    expect(upload.mock.calls[0]![1]).toMatchObject({ fileName: "feature-graphic-en-US.png", mimeType: "image/jpeg", optimize: false });
    expect(backend.calls.find((c) => c.name === "assets:register")?.args).toEqual({
      projectId: "p1",
      objectKey: "assets/feature-graphic-en-US.png",
      kind: "image",
      locale: "en-US",
      displayType: "PLAY_FEATURE_GRAPHIC",
      mimeType: "image/jpeg",
      size: 3,
      fileName: "feature-graphic-en-US.png",
      width: 1024,
      height: 500,
      checksum: await sha256Hex(new Uint8Array([255, 216, 255])),
    });
    await advance();
    expect(screen.getByRole("img", { name: "Feature graphic" })).toBeTruthy();
    expect(screen.getByText("Replace with a file")).toBeTruthy();
  });

  it.each([
    ["Create video", "play-videos"],
    ["Design", "feature-graphic"],
  ])("%s opens the designer on its Google Play mode", async (name, mode) => {
    await openEditor();
    fireEvent.click(screen.getByRole("button", { name }));
    expect(uiStore.getState().projectTabs.p1).toBe("screenshots");
    expect(readScreenshotsMode("p1")).toBe(mode);
  });

  it("publishes from the toolbar and refreshes the editor when the job completed", async () => {
    const { backend } = await openEditor({ rows: [row({ ...samplePlayListing, title: "Northstar Nights" }, { remoteSnapshot: { listing: samplePlayListing, images: [] } })] });
    fireEvent.click(screen.getByRole("button", { name: "Publish" }));
    await advance();
    expect(screen.getByRole("dialog", { name: "Publish to Google Play" })).toBeTruthy();
    fireEvent.click(screen.getByRole("button", { name: "Check changes" }));
    await advance();
    fireEvent.click(screen.getByLabelText("I checked these changes"));
    fireEvent.click(screen.getAllByRole("button", { name: "Publish" }).at(-1)!);
    await advance();
    await advance(5000);
    expect(screen.getByText("Published to Google Play")).toBeTruthy();
    expect(screen.getByText("Published to Google Play.")).toBeTruthy();
    expect(backend.calls.filter((c) => c.name === "playListings:applyPull")).toHaveLength(2);
    fireEvent.click(screen.getAllByRole("button", { name: "Close" }).find((b) => b.textContent === "Close")!);
    await advance();
    expect(screen.queryByRole("dialog")).toBeNull();
  });

  it("opens the store preview from the toolbar and the menu", async () => {
    await openEditor();
    fireEvent.click(screen.getByRole("button", { name: "More" }));
    expect(screen.getAllByRole("menuitem").map((m) => m.textContent)).toEqual(["Store preview", "Change app", "Open Play Console"]);
    fireEvent.click(screen.getByRole("menuitem", { name: "Store preview" }));
    await advance();
    expect(screen.getByRole("dialog")).toBeTruthy();
  });

  it("imports Google Play's phone screenshot as the phone design, or copies the App Store's phone design", async () => {
    vi.stubGlobal("fetch", async () => new Response(new Uint8Array([1, 2, 3]), { headers: { "content-type": "image/png" } }));
    try {
      const mirrored: EditorAsset = { _id: "m0", projectId: "p1", origin: "play", locale: "en-US", displayType: "PLAY_PHONE", order: 0, url: "https://storage.example/m0.png" };
      const board = (id: string) => ({ id, name: id, width: 1290, height: 2796, background: { kind: "solid", color: "#ffffff" }, elements: [], revision: 1 });
      const { backend } = await openEditor({
        assets: [mirrored],
        designTargets: [{ target: "iphone-69-portrait", designs: [{ _id: "d1", locale: "en-US", name: "iPhone", artboards: ["s1", "s2"].map((id) => ({ _id: id, revision: 1, document: board(id) })) }] }] as unknown as TargetDesigns[],
      });
      fireEvent.click(screen.getByRole("button", { name: "Import from Google Play" }));
      await until(() => screen.queryByText("Imported 1 screenshot from Google Play. Edit them in the Screenshots tab.") !== null, "the import");
      const imported = backend.calls.find((c) => c.name === "designs:create")!.args as { name: string; document: { target: string } };
      expect(imported).toMatchObject({ name: "Android phone from Google Play", document: { target: "play-phone" } });
      expect(backend.calls.find((c) => c.name === "assets:register")?.args).toMatchObject({ kind: "screenshot", displayType: "phoneScreenshots", locale: "en-US" });
      // Google Play has a design now: neither start is offered any more.
      expect(screen.queryByRole("button", { name: "Import from Google Play" })).toBeNull();
      expect(screen.queryByRole("button", { name: /^Copy / })).toBeNull();
    } finally {
      vi.unstubAllGlobals();
    }
  });

  it("copies the App Store's phone design into the Android phone frame", async () => {
    const board = (id: string) => ({ id, name: id, width: 1290, height: 2796, background: { kind: "solid", color: "#ffffff" }, elements: [], revision: 1 });
    const { backend } = await openEditor({
      designTargets: [{ target: "iphone-69-portrait", designs: [{ _id: "d1", locale: "en-US", name: "iPhone", artboards: ["s1", "s2"].map((id) => ({ _id: id, revision: 1, document: board(id) })) }] }] as unknown as TargetDesigns[],
    });
    fireEvent.click(screen.getByRole("button", { name: "Copy iPhone Dynamic Island (large) design" }));
    await advance();
    const created = backend.calls.find((c) => c.name === "designs:create")!.args as { name: string; document: { target: string; artboards: { width: number; height: number }[] } };
    expect(created.name).toBe("Android phone");
    expect(created.document.artboards.map((a) => [a.width, a.height])).toEqual([
      [1080, 1920],
      [1080, 1920],
    ]);
    expect(screen.getByText("Copied 2 screens from iPhone Dynamic Island (large). Edit them in the Screenshots tab.")).toBeTruthy();
  });

  it("reads each Google Play device's design state and the live images of the shown language", async () => {
    const images = [{ imageType: "phoneScreenshots" }, { imageType: "phoneScreenshots" }, { imageType: "featureGraphic" }];
    const board = (id: string) => ({ _id: id, revision: 2, updatedAt: 10, document: { id, excluded: false } });
    await openEditor({
      rows: [row(listing(), { remoteSnapshot: { listing: listing(), images } })],
      targets: ["play-phone", "play-tv"],
      designTargets: [{ target: "play-phone", designs: [{ _id: "d1", locale: "en-US", name: "Android", artboards: [board("a"), board("b")] }] }] as unknown as TargetDesigns[],
    });
    const devices = screen.getByRole("region", { name: "Screenshots" });
    expect(Array.from(devices.querySelectorAll(".st-device")).map((d) => d.textContent)).toEqual([
      "Android phone2 designed · Not published · 2 live",
      'Android 7" tabletNot addedAdd',
      'Android 10" tabletNot addedAdd',
      "Wear OSNot addedAdd",
      "Android TVNot designed",
    ]);
  });

  it("names the store of each run in History, and shows a failed history in that panel only", async () => {
    const run = (id: string, kind: string, provider: SyncRun["provider"] | undefined, updatedAt: number): SyncRun => ({ _id: id, projectId: "p1", kind, status: "completed", createdAt: updatedAt, updatedAt, ...(provider ? { provider } : {}) });
    const { backend } = await openEditor({ syncRuns: [run("r1", "upload_build", "apple", 1), run("r2", "publish_listing", "google_play", 2), run("r3", "mcp_publish", undefined, 3)] });
    const history = () => screen.getByRole("region", { name: "History" });
    const rows = () => [...history().querySelectorAll(".st-history-row > span:first-child")].map((r) => r.textContent);
    expect(rows()).toEqual(["mcp publish", "publish listing · Google Play", "upload build · App Store"]);

    let failing = true;
    backend.handle({
      queries: {
        "syncRuns:history": () => {
          if (failing) throw new Error("History is unavailable right now.");
          return [run("r2", "publish_listing", "google_play", 2)];
        },
      },
    });
    await advance();
    const failed = within(history()).getByRole("alert");
    expect(failed.textContent).toContain("The history could not load");
    expect(failed.textContent).toContain("History is unavailable right now.");
    expect(field("Title").value).toBe("Northstar");
    failing = false;
    fireEvent.click(within(failed).getByRole("button", { name: "Try again" }));
    await advance();
    expect(within(history()).queryByRole("alert")).toBeNull();
    expect(rows()).toEqual(["publish listing · Google Play"]);
  });
});
