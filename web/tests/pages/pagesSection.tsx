// The Pages section on its own, as inside the application with the app's folder linked
// (./pagesBridge), over the in-memory backend, for the browser tests: the privacy policy is
// linked to a file that changed on both sides since the last sync, and the site has its address.
// "?terms=deep-quotes" stores terms of service nested deeper than any renderer takes.
import { FOLDER, PAGE_POLICY, POLICY_PATH, SYNCED_POLICY } from "./pagesBridge";
import { StrictMode } from "react";
import { createRoot } from "react-dom/client";
import "../../src/kit/kit.css";
import "../../src/frame/frame.css";
import { createRecordsBackend } from "../../src/backend/demoBackend";
import { BackendContext } from "../../src/backend/hooks";
import PagesPage from "../../src/pages/PagesPage";
import { contentHash } from "../../src/pages/pageFileSync";
import { uiStore } from "../../src/store/uiStore";

const backend = createRecordsBackend({
  workspace: { _id: "w1", name: "Workspace" },
  user: { _id: "u1" },
  projects: [],
});
const projectId = "p1";
const TERMS: Record<string, string> = {
  "deep-quotes": `# Terms\n\n${"> ".repeat(3000)}Nested too deep.\n`,
};
async function seed() {
  const terms = TERMS[new URLSearchParams(location.search).get("terms") ?? ""];
  if (terms)
    await backend.mutation("pages:save", {
      projectId,
      kind: "terms",
      title: "Terms of Service",
      markdown: terms,
      expectedRevision: 0,
    });
  await backend.mutation("pages:setProjectSlug", {
    projectId,
    slug: "habit-garden",
  });
  await backend.mutation("pages:save", {
    projectId,
    kind: "privacy",
    title: "Privacy Policy",
    markdown: PAGE_POLICY,
    expectedRevision: 0,
  });
  await backend.mutation("pages:setFilePath", {
    projectId,
    kind: "privacy",
    filePath: POLICY_PATH,
  });
  await backend.mutation("pages:markSynced", {
    projectId,
    kind: "privacy",
    hash: contentHash(SYNCED_POLICY),
  });
}

uiStore.setState({
  user: { id: "u1" },
  view: "project",
  activeProjectId: projectId,
  projects: [
    {
      id: projectId,
      name: "Habit Garden",
      updatedAt: 0,
      document: null,
      documentHydrated: false,
      primaryLocale: "en-US",
      locales: ["en-US"],
      folderPath: FOLDER,
      folderName: "garden",
    },
  ],
});

void seed().then(() =>
  createRoot(document.getElementById("root")!).render(
    <StrictMode>
      <BackendContext.Provider value={backend}>
        <PagesPage />
      </BackendContext.Provider>
    </StrictMode>,
  ),
);
