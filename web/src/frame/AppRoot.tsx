import { lazy, Suspense, useEffect } from "react";
import { EyedropperContext } from "../kit/ColorPicker";
import { hasNativeBridge } from "../native/bridge";
import type { AuthUser } from "../native/types/shared";
import { pickColorWithEyedropper } from "../settings/canvasEyedropper";
import { QuitListener } from "./QuitListener";
import { appKey } from "../store/identity";
import { uiStore, useUiStore, type View } from "../store/uiStore";
import { sampleProjectRecords } from "../backend/demoBackend";
import { AppLayout } from "./AppLayout";
import { LoadingGate } from "./connection";
import { ProjectView } from "./ProjectView";
import { QuietBoundary } from "./QuietBoundary";
import { projectFromRecord } from "./projects/projectRecords";
import { ProjectsPage } from "./projects/ProjectsPage";
import { ProjectsSync } from "./projects/ProjectsSync";
import { MinimumVersionDialog, UpdateNotice } from "./UpdateNotice";

const SignInView = lazy(() => import("../auth/SignInView").then((m) => ({ default: m.SignInView })));
const AccountPage = lazy(() => import("../auth/AccountPage").then((m) => ({ default: m.AccountPage })));
const SettingsPage = lazy(() => import("../settings/SettingsPage").then((m) => ({ default: m.SettingsPage })));

/**
 * Automated end-to-end runs cannot sign in: with this local-storage key at "true" inside the
 * application under WebDriver, a fixed test user is signed in from the start and the hosted backend is left
 * out (no token is asked for), so the signed-in views can be driven without it.
 */
export const AUTOMATION_USER_KEY = appKey("automation-user");
export const AUTOMATION_USER: AuthUser = { id: "automation-user", email: "automation@example.invalid", displayName: "Automation" };
/** Project records (as the backend lists them) that the automation user starts with. */
export const AUTOMATION_PROJECTS_KEY = appKey("automation-projects");

/** Only a window driven by WebDriver (navigator.webdriver) honours an automation setting. */
function automationSetting(key: string): boolean {
  try {
    return navigator.webdriver === true && localStorage.getItem(key) === "true";
  } catch {
    return false;
  }
}

/**
 * Signs the automation user in when its setting is on inside the application; true when it did.
 * Called once before the first render.
 */
export function startAutomationUser(): boolean {
  if (!hasNativeBridge() || !automationSetting(AUTOMATION_USER_KEY)) return false;
  uiStore.getState().setUser({ ...AUTOMATION_USER });
  const records = automationProjects();
  if (records.length > 0) uiStore.getState().syncCloudProjects(records.map(projectFromRecord));
  return true;
}

function automationProjects(): Record<string, unknown>[] {
  try {
    const parsed: unknown = JSON.parse(localStorage.getItem(AUTOMATION_PROJECTS_KEY) ?? "[]");
    return Array.isArray(parsed) ? parsed.filter((r): r is Record<string, unknown> => typeof r === "object" && r !== null) : [];
  } catch {
    return [];
  }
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
    if (uiStore.getState().projects.length === 0) {
      uiStore.getState().syncCloudProjects(sampleProjectRecords().map(projectFromRecord));
    }
  }, []);
  return null;
}

/** Decides what the window shows: the sign-in view, or the signed-in frame around the current view. */
export function AppRoot() {
  const user = useUiStore((s) => s.user);
  const view = useUiStore((s) => s.view);
  const native = hasNativeBridge();

  if (!user || view === "auth") {
    return (
      <Suspense fallback={<WorkspaceLoading />}>
        <SignInView />
      </Suspense>
    );
  }

  return (
    <EyedropperContext.Provider value={pickColorWithEyedropper}>
      {native && <UpdateNotice />}
      {native && <QuitListener />}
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
