// The App Store connection of a listing: the credentials offered and the one bound to the project,
// and the watch over the app's versions that moves the project to the latest editable one.
import { useCallback, useEffect, useRef, useState, type MutableRefObject } from "react";
import type { CommandOperations } from "../native/operations";
import type { AscVersionSummary, CredentialSummary } from "../native/types";
import { chooseCredential } from "../shared/stores/useStoreCredential";
import { uiStore, type UiProject } from "../store/uiStore";
import type { StoreBackend } from "../shared/stores/storeBackend";
import { hasReleasedVersion, latestVersion, versionFinding, type VersionProblem } from "./ascVersions";

export type ListingMessage = { tone: "success" | "warning" | "error"; text: string } | null;

export type PullIds = { appId?: string | undefined; versionId?: string | undefined };

/** Pulls the listing of the given (or the project's) app and version. */
export type PullListing = (ids?: PullIds) => Promise<void>;

export interface AscConnectionOptions {
  project: UiProject;
  commands: CommandOperations;
  sb: StoreBackend;
  showError: (error: unknown) => void;
  setMessage: (message: ListingMessage) => void;
  /** The editor's pull, run after the project moved to another version. */
  pullNow: MutableRefObject<PullListing>;
}

export function useAscConnection({ project, commands, sb, showError, setMessage, pullNow }: AscConnectionOptions) {
  const projectId = project.id;
  const [credentials, setCredentials] = useState<CredentialSummary[] | null>(null);
  const [credentialId, setCredentialId] = useState<string | null>(null);
  const [released, setReleased] = useState<"unknown" | "yes" | "no">("unknown");
  const [problem, setProblem] = useState<VersionProblem | null>(null);
  const [latest, setLatest] = useState<AscVersionSummary | null>(null);
  const [versionsKey, setVersionsKey] = useState(0);
  const movedTo = useRef(new Set<string>());

  // Opening: credentials offered and the one bound to the project.
  useEffect(() => {
    let live = true;
    Promise.all([commands.listCredentials(), commands.getAscProjectCredential(projectId)]).then(
      ([list, bound]) => {
        if (!live) return;
        const { offered, chosen } = chooseCredential(list, bound, "app_store_connect");
        setCredentials(offered);
        setCredentialId(chosen);
      },
      (e) => live && showError(e),
    );
    return () => {
      live = false;
    };
  }, [commands, projectId, showError]);

  // Moving the project to another version, then pulling it.
  const moveTo = useCallback(
    async (version: AscVersionSummary) => {
      try {
        await sb.bindAsc({
          projectId,
          appId: project.ascAppId ?? "",
          appName: project.ascAppName ?? "",
          bundleId: project.ascBundleId ?? "",
          platform: "IOS",
          versionId: version.id,
          versionString: version.versionString,
        });
        uiStore.getState().updateProject(projectId, { ascVersionId: version.id, ascVersionString: version.versionString });
        setProblem(null);
        setMessage({
          tone: "success",
          text: project.ascVersionString
            ? `This project now shows version ${version.versionString}, the latest on Apple.`
            : `This project now points at version ${version.versionString}.`,
        });
        await pullNow.current({ appId: project.ascAppId, versionId: version.id });
      } catch (e) {
        showError(e);
      }
    },
    [sb, projectId, project.ascAppId, project.ascAppName, project.ascBundleId, project.ascVersionString, showError, setMessage, pullNow],
  );

  // Version watching for the project's app.
  useEffect(() => {
    if (!credentialId || !project.ascAppId) return;
    let live = true;
    commands.listAscVersions({ credentialId, appId: project.ascAppId }).then(
      (versions) => {
        if (!live) return;
        setReleased(hasReleasedVersion(versions) ? "yes" : "no");
        setLatest(latestVersion(versions));
        const finding = versionFinding(
          versions,
          { versionId: project.ascVersionId, versionString: project.ascVersionString },
          (id) => movedTo.current.has(id),
        );
        if (finding.kind === "move") {
          movedTo.current.add(finding.to.id);
          void moveTo(finding.to);
        } else {
          setProblem(finding.kind === "problem" ? finding.problem : null);
        }
      },
      (e) => {
        if (!live) return;
        showError(e);
        setReleased("unknown");
        setProblem(null);
      },
    );
    return () => {
      live = false;
    };
  }, [commands, credentialId, project.ascAppId, project.ascVersionId, project.ascVersionString, versionsKey, moveTo, showError]);

  const reloadVersions = useCallback(() => setVersionsKey((k) => k + 1), []);
  return { credentials, credentialId, setCredentialId, released, problem, setProblem, latest, reloadVersions };
}
