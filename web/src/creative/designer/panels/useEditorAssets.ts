// The project's uploaded assets, live. A listing that fails leaves the designer working without
// library pictures and says why, instead of taking the whole view down.
import { useEffect, useState } from "react";
import { useBackend } from "../../../backend/hooks";
import { failureMessage } from "../../../errors/failure";
import type { EditorAsset } from "./assetRules";

export function useEditorAssets(projectId: string, uploadedOnly = true, wanted = true): { assets: EditorAsset[] | undefined; error: string | null } {
  const backend = useBackend();
  const [state, setState] = useState<{ projectId: string; assets?: EditorAsset[]; error: string | null }>({ projectId, error: null });
  useEffect(() => {
    if (!wanted) return;
    return backend.watch<EditorAsset[]>(
      "assets:listEditorAssets",
      uploadedOnly ? { projectId, uploadedOnly: true } : { projectId },
      (assets) => setState({ projectId, assets, error: null }),
      (error) => setState({ projectId, assets: [], error: failureMessage(error) }),
    );
  }, [backend, projectId, uploadedOnly, wanted]);
  return state.projectId === projectId ? { assets: state.assets, error: state.error } : { assets: undefined, error: null };
}
