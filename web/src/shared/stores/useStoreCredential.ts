import { useEffect, useState } from "react";
import { client } from "../../native/client";
import type { CredentialSummary } from "../../native/types";

export type CredentialKind = "app_store_connect" | "google_play";

/**
 * What an App Store view says of a project linked to an App Store app while no App Store Connect
 * key is here (with a way to Settings, where it is added): every view says the same.
 */
export const RECONNECT_APPLE = "Next: reconnect this project to its Apple connection.";

/** The configured credentials of a kind, and the one to use: the bound one when offered, else the last. */
export function chooseCredential(list: readonly CredentialSummary[], bound: string | null, kind: CredentialKind): { offered: CredentialSummary[]; chosen: string | null } {
  const offered = list.filter((c) => c.kind === kind && c.configured);
  return { offered, chosen: (offered.find((c) => c.id === bound) ?? offered.at(-1))?.id ?? null };
}

/**
 * The credential a store panel uses: the project's bound one when it is configured, else the
 * last configured one of that kind, else null. Undefined while the first answer is pending; a
 * failed lookup counts as none.
 */
export function useStoreCredential(projectId: string | null | undefined, kind: CredentialKind): string | null | undefined {
  const [answer, setAnswer] = useState<string | null | undefined>(undefined);
  useEffect(() => {
    if (!projectId) {
      setAnswer(null);
      return;
    }
    let current = true;
    const bound = kind === "app_store_connect" ? client.getAscProjectCredential(projectId) : client.getPlayProjectCredential(projectId);
    Promise.all([client.listCredentials(), bound]).then(
      ([list, boundId]) => {
        if (!current) return;
        setAnswer(chooseCredential(list, boundId, kind).chosen);
      },
      () => current && setAnswer(null),
    );
    return () => {
      current = false;
    };
  }, [projectId, kind]);
  return answer;
}
