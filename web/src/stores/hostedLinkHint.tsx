// The hint under a listing's link field: the hosted page in use, a ready page to use, or the way to
// make one in the Pages tab.
import { Button } from "../kit/Button";
import { uiStore } from "../store/uiStore";

const withoutSlash = (url: string) => url.trim().replace(/\/$/, "");

/** The hint under a link field: using the hosted page, a ready page to use, or a way to make one. */
export function hostedHint(value: string, address: string | null, exists: boolean, kind: "support" | "website", use: (url: string) => void) {
  const openPages = () => uiStore.getState().setProjectTab(uiStore.getState().activeProjectId ?? "", "pages");
  if (address && withoutSlash(value) === withoutSlash(address)) {
    return <span className="st-link-hint">{kind === "support" ? "Using your hosted page" : "Using your website"}</span>;
  }
  if (address) {
    return (
      <span className="st-link-hint">
        {kind === "support" ? "Hosted page ready" : "Website ready"}{" "}
        <Button size="sm" variant="ghost" onClick={() => use(address)}>
          Use it
        </Button>
      </span>
    );
  }
  const label = kind === "support" ? (exists ? "Publish support page" : "Create support page") : exists ? "Publish website" : "Create a website";
  return (
    <Button size="sm" variant="ghost" onClick={openPages}>
      {label}
    </Button>
  );
}

