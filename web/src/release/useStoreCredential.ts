import { useEffect, useState } from "react";
import { client } from "../native/client";

export type CredentialKind = "app_store_connect" | "google_play";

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
        const usable = list.filter((c) => c.kind === kind && c.configured);
        const chosen = usable.find((c) => c.id === boundId) ?? usable[usable.length - 1];
        setAnswer(chosen?.id ?? null);
      },
      () => current && setAnswer(null),
    );
    return () => {
      current = false;
    };
  }, [projectId, kind]);
  return answer;
}
