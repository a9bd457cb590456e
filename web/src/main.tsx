import { StrictMode } from "react";
import { createRoot } from "react-dom/client";
import "./kit/kit.css";
import "./frame/frame.css";
// The interface's own font (frame.css); the design fonts load with the views that draw designs
// (creative/fonts.ts).
import "@fontsource-variable/inter";
import { getAccessToken } from "./auth/authGateway";
import { TalvoyConvexProvider } from "./backend/TalvoyConvexProvider";
import { backendClient, preloadConvexBackend } from "./backend/instance";
import { CrashScreenBoundary } from "./crash/CrashScreen";
import { startCrashReportingAfter } from "./crash/crashReports";
import { afterFirstPaint } from "./frame/afterFirstPaint";
import { AppRoot, startAutomationUser, WorkspaceLoading } from "./frame/AppRoot";
import { hasNativeBridge } from "./native/bridge";

// The first script holds only what the first screen needs; the crash reporter and the hosted
// backend's client load after the first paint (the client at once if a view uses it earlier).
const firstPaint = afterFirstPaint();
void startCrashReportingAfter(firstPaint);
if (hasNativeBridge()) void firstPaint.then(preloadConvexBackend).catch(() => {});
const automationUser = startAutomationUser();

const container = document.getElementById("root");
if (container) {
  createRoot(container).render(
    <StrictMode>
      <CrashScreenBoundary>
        <TalvoyConvexProvider
          client={backendClient}
          getAccessToken={getAccessToken}
          native={hasNativeBridge() && !automationUser}
          fallback={<WorkspaceLoading />}
        >
          <AppRoot />
        </TalvoyConvexProvider>
      </CrashScreenBoundary>
    </StrictMode>,
  );
}
