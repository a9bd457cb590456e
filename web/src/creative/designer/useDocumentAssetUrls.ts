// Addresses of every picture the open design draws: the project's asset list, and for the
// ids it uses that the list lacks (another project's picture, a file the list leaves out)
// the backend's answer by id. Addresses already answered stay while the next answer comes.
// The record keeps its identity while its addresses stay the same, so a listing that comes again
// unchanged (after any write to the project) does not rebuild the canvas.
import { useEffect, useMemo, useRef, useState } from "react";
import { shallow } from "zustand/shallow";
import { api } from "../../backend/api";
import type { BackendClient } from "../../backend/client";
import { referencedAssets } from "../document";
import { answeredUrls, type UrlsAnswer } from "../pictures";
import type { DesignDocument } from "../../shared/design/schema";
import type { EditorAsset } from "./panels/assetRules";

const BATCH = 50;

export function useDocumentAssetUrls(
  backend: Pick<BackendClient, "query">,
  assets: readonly Pick<EditorAsset, "assetId" | "url">[] | undefined,
  document: Pick<DesignDocument, "artboards" | "shelf"> | null,
  ready: boolean,
): Record<string, string> {
  const listed = useMemo(() => Object.fromEntries((assets ?? []).flatMap((a) => (a.url ? [[a.assetId, a.url]] : []))), [assets]);
  const missing = useMemo(
    () => (assets && document ? referencedAssets(document).filter((id) => !(id in listed)).sort().join(",") : ""),
    [assets, document, listed],
  );
  const [answered, setAnswered] = useState<Record<string, string>>({});

  useEffect(() => {
    if (!ready || !missing) return;
    let current = true;
    const ids = missing.split(",");
    const batches = Array.from({ length: Math.ceil(ids.length / BATCH) }, (_, i) => ids.slice(i * BATCH, (i + 1) * BATCH));
    void Promise.all(batches.map((assetIds) => backend.query<UrlsAnswer>(api.assets.getUrls, { assetIds }).then(answeredUrls))).then(
      (found) => {
        if (current) setAnswered((before) => ({ ...before, ...Object.fromEntries(found.flat()) }));
      },
      // Ids the backend cannot answer stay without a picture, as unknown ids do.
      () => undefined,
    );
    return () => {
      current = false;
    };
  }, [backend, missing, ready]);

  const merged = useMemo(() => ({ ...answered, ...listed }), [answered, listed]);
  const kept = useRef(merged);
  if (!shallow(kept.current, merged)) kept.current = merged;
  return kept.current;
}
