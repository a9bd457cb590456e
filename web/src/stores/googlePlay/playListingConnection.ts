// The Google Play connection of a listing: the configured Google Play credentials and the one bound
// to the project.
import { useEffect, useState } from "react";
import type { CommandOperations } from "../../native/operations";
import type { CredentialSummary } from "../../native/types";
import { chooseCredential } from "../../shared/stores/useStoreCredential";
import type { UiProject } from "../../store/uiStore";

export function usePlayConnection(commands: CommandOperations, project: UiProject) {
  const projectId = project.id;
  const [credentials, setCredentials] = useState<CredentialSummary[] | null>(null);
  const [credentialId, setCredentialId] = useState<string | null>(null);

  // Opening: the configured Google Play credentials and the one bound to the project.
  useEffect(() => {
    let live = true;
    Promise.all([commands.listCredentials(), commands.getPlayProjectCredential(projectId)]).then(
      ([list, bound]) => {
        if (!live) return;
        const { offered, chosen } = chooseCredential(list, bound, "google_play");
        setCredentials(offered);
        setCredentialId(chosen);
      },
      () => live && setCredentials([]),
    );
    return () => {
      live = false;
    };
  }, [commands, projectId, project.playPackageName, project.ascBundleId]);

  return { credentials, credentialId, setCredentialId };
}
