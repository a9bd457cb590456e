import { lazy, Suspense, useEffect } from "react";
import { automationUserOn } from "../backend/automation";
import { EyedropperContext } from "../kit/ColorPicker";
import { hasNativeBridge } from "../native/bridge";
import { SignInView } from "../auth/SignInView";
import type { AuthUser } from "../native/types/shared";
import { pickColorWithEyedropper } from "../settings/canvasEyedropper";
import { QuitListener } from "./QuitListener";
import { AiJobNotices } from "../project/AiJobNotices";
import { uiStore, useUiStore, type View } from "../store/uiStore";
import { AppLayout } from "./AppLayout";
import { LoadingGate } from "../shared/ui/connection";
import { ProjectView } from "./ProjectView";
import { QuietBoundary } from "./QuietBoundary";
import { projectFromRecord } from "./projects/projectRecords";
import { rememberScreenshotsModeOnce, SCREENSHOTS_MODES } from "../shared/design/rememberedModes";
import { ProjectsPage } from "./projects/ProjectsPage";
import { ProjectsSync } from "./projects/ProjectsSync";
import { MinimumVersionDialog, UpdateNotice } from "./UpdateNotice";

const AccountPage = lazy(() => import("../auth/AccountPage").then((m) => ({ default: m.AccountPage })));
const SettingsPage = lazy(() => import("../settings/SettingsPage").then((m) => ({ default: m.SettingsPage })));

export { AUTOMATION_USER_KEY } from "../backend/automation";
export const AUTOMATION_USER: AuthUser = { id: "automation-user", email: "automation@example.invalid", displayName: "Automation" };

/**
 * Signs the automation user in when its setting is on inside the application; true when it did.
 * Called once before the first render.
 */
export function startAutomationUser(): boolean {
  if (!automationUserOn()) return false;
  uiStore.getState().setUser({ ...AUTOMATION_USER });
  return true;
}

export function WorkspaceLoading() {
  return (
    <div className="fr-fill fr-center">
      <LoadingGate>Loading workspace…</LoadingGate>
    </div>
  );
}

function CurrentView({ view }: { view: View }) {
  switch (view) {
    case "projects":
      return <ProjectsPage />;
    case "project":
      return <ProjectView />;
    case "account":
      return <AccountPage />;
    default:
      return <SettingsPage />;
  }
}

/** Outside the application the projects come from the demonstration data, once per sign-in. */
function DemoProjects() {
  useEffect(() => {
    let live = true;
    void import("../backend/demoBackend").then(({ sampleProjectRecords }) => {
      if (live && uiStore.getState().projects.length === 0) {
        const samples = sampleProjectRecords();
        uiStore.getState().syncCloudProjects(samples.map(projectFromRecord));
        for (const sample of samples) {
          const mode = SCREENSHOTS_MODES.find((m) => m === sample.sampleMediaMode);
          if (mode) rememberScreenshotsModeOnce(sample._id, mode);
          const ui = uiStore.getState();
          if (sample.sampleStore === "google_play" && ui.projectStoreTabs[sample._id] === undefined) ui.setProjectStoreTab(sample._id, "google_play");
        }
      }
    });
    return () => {
      live = false;
    };
  }, []);
  return null;
}

/** Decides what the window shows: the sign-in view, or the signed-in frame around the current view. */
export function AppRoot() {
  const user = useUiStore((s) => s.user);
  const view = useUiStore((s) => s.view);
  const native = hasNativeBridge();

  if (!user || view === "auth") {
    // In the first script: the sign-in view is a first screen.
    return <SignInView />;
  }

  return (
    <EyedropperContext.Provider value={pickColorWithEyedropper}>
      {native && <UpdateNotice />}
      {native && <QuitListener />}
      {native && (
        <QuietBoundary name="AI job notices">
          <AiJobNotices />
        </QuietBoundary>
      )}
      <QuietBoundary name="Minimum version check">
        <MinimumVersionDialog />
      </QuietBoundary>
      <AppLayout view={view}>
        <Suspense fallback={<WorkspaceLoading />}>
          <CurrentView view={view} />
        </Suspense>
      </AppLayout>
      {native ? (
        <QuietBoundary name="Projects sync">
          <ProjectsSync />
        </QuietBoundary>
      ) : (
        <DemoProjects />
      )}
    </EyedropperContext.Provider>
  );
}
