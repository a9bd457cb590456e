import { StrictMode } from "react";
import { createRoot } from "react-dom/client";
import "./kit/kit.css";
import "./frame/frame.css";
import "./creative/fonts";
import { getAccessToken } from "./auth/authGateway";
import { TalvoyConvexProvider } from "./backend/TalvoyConvexProvider";
import { backendClient } from "./backend/instance";
import { CrashScreenBoundary } from "./crash/CrashScreen";
import { startCrashReporting } from "./crash/crashReporting";
import { AppRoot, startAutomationUser, WorkspaceLoading } from "./frame/AppRoot";
import { hasNativeBridge } from "./native/bridge";

startCrashReporting();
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
