// The project views on their own, as inside the application (./projectBridge), with the
// in-memory backend, for the browser tests. "?view=splash", "?view=logo", "?view=wizard", "?view=release" or "?view=stores" picks the view;
// "?fail=<function>" makes that read fail as when the backend cannot be reached.
import { FAILED_PUBLISH_ID, LEFT_BUNDLE_ID, LEFT_UPLOAD_ID, LISTING, releaseControl, RESUMED_PUBLISH_ID, SAMPLE_LOGO } from "./projectBridge";
import { StrictMode, type ReactNode } from "react";
import { createRoot } from "react-dom/client";
import "../../src/kit/kit.css";
import "../../src/frame/frame.css";
import "../../src/creative/fonts";
import { createRecordsBackend } from "../../src/backend/demoBackend";
import { BackendContext } from "../../src/backend/hooks";
import { IconGeneratorPage } from "../../src/project/IconGeneratorPage";
import { NewProjectWizard } from "../../src/project/NewProjectWizard";
import { ReleasePage } from "../../src/release/ReleasePage";
import { AscListingEditor } from "../../src/stores/AscListingEditor";
import { commands } from "../../src/native/commands";
import { SplashEditorPage } from "../../src/project/SplashEditorPage";
import "../../src/creative/designer/SplashDesigner";
import { selectActiveProject, uiStore, useUiStore } from "../../src/store/uiStore";
import { useFocusKeeper } from "../../src/kit/focusKeeper";

const view = new URLSearchParams(location.search).get("view");
const failedPublish = new URLSearchParams(location.search).has("failedPublish");
const snapshotShot = (id: string, order: number) => ({ id, locale: "en-US", displayType: "APP_IPHONE_67", fileName: `${id}.png`, width: 1290, height: 2796, order });
const artboard = (id: string) => ({ _id: id, revision: 2, updatedAt: 10, document: { id, name: id, width: 1290, height: 2796, background: { kind: "solid", color: "#dcfce7" }, elements: [] } });
// "?failedPublish": the listing as pulled before the publish (two screenshots live) and the two screens it was to send.
const failedPublishStores = failedPublish
  ? {
      storeListings: [
        { _id: "row-en", projectId: "p1", locale: "en-US", schemaVersion: 2 as const, draftV2: LISTING, revision: 1, remoteSnapshotV2: { listing: LISTING, screenshots: [snapshotShot("old-1", 0), snapshotShot("old-2", 1)] }, remoteFingerprint: "f-2", conflictFields: [], ascAppInfoLocalizationId: "ail-en", ascVersionLocalizationId: "vl-en" },
      ],
      designTargets: { p1: [{ target: "iphone-69-portrait", designs: [{ _id: "d1", locale: "en-US", name: "Screens", artboards: [artboard("s1"), artboard("s2")] }] }] },
    }
  : {};
const backend = createRecordsBackend({
  workspace: { _id: "w1", name: "Workspace" },
  user: { _id: "u1" },
  // "?failedPublish" and "?neverPulled" pull, which records its runs on the project.
  projects: failedPublish || new URLSearchParams(location.search).has("neverPulled") ? [{ _id: "p1", name: "Habit Garden", updatedAt: 0, status: "synced", locales: ["en-US"], primaryLocale: "en-US" }] : [],
  // The run that started the upload a killed run left behind ("?leftUpload").
  // The run of the publish start-up resumed ("?resumedPublish"), still open as the killed run left it.
  stores: {
    syncRuns: [
      { _id: "run-left", projectId: "p1", kind: "upload_build", provider: "apple", status: "failed", summary: "Uploading 1.3 (8)", nativeJobId: LEFT_UPLOAD_ID, createdAt: 0, updatedAt: 0 },
      ...(new URLSearchParams(location.search).has("resumedPublish")
        ? [{ _id: "run-resumed", projectId: "p1", kind: "publish", status: "running" as const, summary: "Native App Store publish job started", nativeJobId: RESUMED_PUBLISH_ID, createdAt: 1, updatedAt: 1 }]
        : []),
      ...(new URLSearchParams(location.search).has("leftBundle")
        ? [{ _id: "run-left-bundle", projectId: "p1", kind: "upload_build", provider: "google_play" as const, status: "failed" as const, summary: "Uploading Tide.aab", nativeJobId: LEFT_BUNDLE_ID, createdAt: 3, updatedAt: 3 }]
        : []),
      ...(failedPublish
        ? [{ _id: "run-failed", projectId: "p1", kind: "publish", status: "running" as const, summary: "Native App Store publish job started", nativeJobId: FAILED_PUBLISH_ID, createdAt: 2, updatedAt: 2 }]
        : []),
    ],
    ...failedPublishStores,
  },
});
// The screenshots the failed publish staged, which its run still names.
if (failedPublish) {
  for (const order of [0, 1]) {
    void backend.mutation("publishArtifacts:register", { projectId: "p1", syncRunId: "run-failed", objectKey: `screen-${order}.png`, locale: "en-US", displayType: "APP_IPHONE_67", order, width: 1290, height: 2796, mimeType: "image/png", size: 10, checksum: "c" });
  }
}
const idea = (fill: string) =>
  `data:image/svg+xml;base64,${btoa(`<svg xmlns="http://www.w3.org/2000/svg" width="256" height="256"><rect width="256" height="256" fill="${fill}"/><circle cx="128" cy="128" r="70" fill="#fff"/></svg>`)}`;
backend.handle({
  queries: {
    "ai/generations:logoHistory": () => [
      {
        id: "round-1",
        mode: "icon",
        kind: "concepts",
        createdAt: Date.UTC(2026, 11, 17, 9, 30),
        images: ["#0ea5e9", "#22c55e", "#f97316", "#a855f7"].map((c, i) => ({ storageId: `s${i}`, url: idea(c) })),
      },
    ],
  },
});

const unreachable = () => {
  throw new Error("The backend could not be reached.");
};
backend.handle({ queries: Object.fromEntries(new URLSearchParams(location.search).getAll("fail").map((name) => [name, unreachable])) });

uiStore.setState({
  user: { id: "u1" },
  view: "project",
  activeProjectId: "p1",
  projects: [
    {
      id: "p1",
      name: "Habit Garden",
      updatedAt: 0,
      document: null,
      documentHydrated: false,
      targets: ["iphone-69-portrait", "ipad-13-portrait", "play-phone", "play-tablet-10"],
      folderPath: "/home/user/garden",
      folderName: "garden",
      logoUrl: SAMPLE_LOGO,
      ...(view === "release" ? { ascAppId: "6450000001", ascBundleId: "com.example.garden" } : {}),
      ...(view === "release" && new URLSearchParams(location.search).has("leftBundle") ? { playPackageName: "com.example.garden" } : {}),
      ...(view === "stores" ? { ascAppId: "app-1", ascBundleId: "com.example.garden", ascVersionId: "v2", ascVersionString: "1.3", locales: ["en-US"], primaryLocale: "en-US" } : {}),
    },
  ],
});

declare global {
  interface Window {
    projectTest: { calls: typeof backend.calls; document: () => unknown; releaseWorks: () => void; runs: () => unknown };
  }
}
window.projectTest = {
  calls: backend.calls,
  document: () => uiStore.getState().projects[0]?.document,
  releaseWorks: () => {
    releaseControl.fails = false;
  },
  runs: () => backend.query("syncRuns:history", { projectId: "p1" }),
};

/** The App Store listing of the project, speaking to this page's bridge. */
function AppStoreListing() {
  const project = useUiStore(selectActiveProject);
  return project ? <AscListingEditor project={project} commands={commands()} /> : null;
}

/** The focus keeper the app's frame installs around every view. */
function Framed({ children }: { children: ReactNode }) {
  useFocusKeeper();
  return <>{children}</>;
}

createRoot(document.getElementById("root")!).render(
  <StrictMode>
    <BackendContext.Provider value={backend}><Framed>{view === "logo" ? <IconGeneratorPage /> : view === "wizard" ? <NewProjectWizard onClose={() => {}} /> : view === "release" ? <ReleasePage /> : view === "stores" ? <AppStoreListing /> : <SplashEditorPage />}</Framed></BackendContext.Provider>
  </StrictMode>,
);
