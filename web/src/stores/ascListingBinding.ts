// Linking the project to an App Store app and version, and creating the app's next version on
// Apple; each ends by pulling the listing it leads to.
import type { CommandOperations } from "../native/operations";
import type { StoreBackend } from "../shared/stores/storeBackend";
import { uiStore, type UiProject } from "../store/uiStore";
import type { ConnectChoice } from "./AscConnectDialog";
import type { ListingMessage, PullListing } from "./ascListingConnection";
import type { Busy } from "./ascListingPull";
import type { VersionProblem } from "./ascVersions";
import { publishErrorText } from "./publishRules";

export interface AscBindingOptions {
  project: UiProject;
  commands: CommandOperations;
  sb: StoreBackend;
  credentialId: string | null;
  /** Whether the app has no released version yet. */
  firstVersion: boolean;
  setBusy: (busy: Busy) => void;
  setCredentialId: (id: string | null) => void;
  setProblem: (problem: VersionProblem | null) => void;
  setMessage: (message: ListingMessage) => void;
  pull: PullListing;
}

export function ascListingBinding({ project, commands, sb, credentialId, firstVersion, setBusy, setCredentialId, setProblem, setMessage, pull }: AscBindingOptions) {
  const projectId = project.id;

  const connect = async ({ credentialId: chosen, app, version }: ConnectChoice) => {
    setBusy("binding");
    try {
      await commands.bindAscProject({ projectId, credentialId: chosen });
      await sb.bindAsc({ projectId, appId: app.id, appName: app.name, bundleId: app.bundleId, platform: "IOS", versionId: version.id, versionString: version.versionString });
      uiStore.getState().updateProject(projectId, {
        ascAppId: app.id,
        ascAppName: app.name,
        ascBundleId: app.bundleId,
        ascPlatform: "IOS",
        ascVersionId: version.id,
        ascVersionString: version.versionString,
      });
      setCredentialId(chosen);
      setBusy(null);
      void pull({ appId: app.id, versionId: version.id });
    } catch (e) {
      setBusy(null);
      throw e;
    }
  };

  const createVersion = async (versionString: string, copyright: string) => {
    if (!credentialId || !project.ascAppId) throw new Error("Link this project to an App Store app and editable version first.");
    const runId = await sb.createRun({ projectId, kind: "create_version", provider: "apple" });
    try {
      await sb.updateRun({ syncRunId: runId, status: "running", summary: `Creating Apple version ${versionString}` });
      const version = await commands.createAscVersion({ credentialId, appId: project.ascAppId, versionString, copyright });
      await sb.setActiveVersion({
        projectId,
        remoteVersionId: version.id,
        versionString: version.versionString,
        state: version.state,
        editable: version.editable,
        isFirstVersion: firstVersion,
      });
      uiStore.getState().updateProject(projectId, { ascVersionId: version.id, ascVersionString: version.versionString, status: "draft" });
      await sb.updateRun({ syncRunId: runId, status: "completed", summary: `Apple version ${versionString} created` });
      setProblem(null);
      setMessage({ tone: "success", text: `Version ${versionString} created in Apple. Loading its transferred metadata…` });
      void pull({ appId: project.ascAppId, versionId: version.id });
    } catch (e) {
      await sb.updateRun({ syncRunId: runId, status: "failed", error: publishErrorText(e) }).catch(() => {});
      throw e;
    }
  };

  return { connect, createVersion };
}
