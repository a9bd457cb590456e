// The whole interface over the demonstration data, as the ordinary browser page shows it, with the
// reads named by "?fail=<function>" (one or more) failing as when the backend cannot be reached:
// for the browser tests of the sections' failed panels.
import { StrictMode } from "react";
import { createRoot } from "react-dom/client";
import "../../src/kit/kit.css";
import "../../src/frame/frame.css";
import "../../src/creative/fonts";
import { createDemoBackendClient } from "../../src/backend/demoBackend";
import { TalvoyConvexProvider } from "../../src/backend/TalvoyConvexProvider";
import { AppRoot, WorkspaceLoading } from "../../src/frame/AppRoot";

const backend = createDemoBackendClient();
const unreachable = () => {
  throw new Error("The backend could not be reached.");
};
backend.handle({ queries: Object.fromEntries(new URLSearchParams(location.search).getAll("fail").map((name) => [name, unreachable])) });

createRoot(document.getElementById("root")!).render(
  <StrictMode>
    <TalvoyConvexProvider client={backend} getAccessToken={async () => null} native={false} fallback={<WorkspaceLoading />}>
      <AppRoot />
    </TalvoyConvexProvider>
  </StrictMode>,
);
