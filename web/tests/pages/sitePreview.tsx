// Mounts the website preview on a fixed site for the browser tests. The page service's preview
// page is played by the test (routed requests); extra frames of the same and of a foreign origin
// send messages the preview must ignore.
import { useState } from "react";
import { createRoot } from "react-dom/client";
import { SitePreview } from "../../src/pages/SitePreview";
import type { SelectRequest } from "../../src/pages/sitePreview";
import type { SiteState } from "../../src/pages/siteSaving";
import { newSite } from "../../src/shared/website/websiteModel";
import { AppIdentity } from "../../src/store/identity";

const NO_ASSETS: never[] = [];

declare global {
  interface Window {
    selects: SelectRequest[];
    setHeading: (text: string) => void;
    pagesDomain: string;
  }
}

window.selects = [];
window.pagesDomain = AppIdentity.domain;
const settings = newSite(() => 0.5);
settings.sections = [
  { id: "hero", type: "hero", layout: "center", stores: true },
];

function Harness() {
  const [state, setState] = useState<SiteState>({
    settings,
    drafts: { en: { texts: { hero: { heading: "Plan your day" } } } },
  });
  window.setHeading = (heading) =>
    setState((s) => ({
      ...s,
      drafts: { en: { texts: { hero: { heading } } } },
    }));
  const extra = new URLSearchParams(location.search).get("extra") === "1";
  return (
    <div style={{ height: "100vh", display: "flex", flexDirection: "column" }}>
      <SitePreview
        project={{
          id: "p1",
          name: "Planner",
          updatedAt: 1,
          document: null,
          documentHydrated: false,
        }}
        state={state}
        host="planner"
        token="tok"
        assets={NO_ASSETS}
        defaults={{}}
        primaryLocale="en"
        siteLocales={["en"]}
        locale="en"
        onSelect={(request) => window.selects.push(request)}
      />
      {extra && (
        <>
          <iframe
            title="second"
            src={`https://planner.${AppIdentity.domain}/second`}
            style={{ height: 20 }}
          />
          <iframe
            title="foreign"
            src="https://foreign.example/"
            style={{ height: 20 }}
          />
        </>
      )}
    </div>
  );
}

createRoot(document.getElementById("root")!).render(<Harness />);
