// The project's uploaded assets, live. A listing that fails leaves the designer working without
// library pictures and says why, instead of taking the whole view down.
import { useEffect, useState } from "react";
import { useBackend } from "../../../backend/hooks";
import { failureMessage } from "../../../errors/failure";
import type { EditorAsset } from "./assetRules";

export function useEditorAssets(projectId: string): { assets: EditorAsset[] | undefined; error: string | null } {
  const backend = useBackend();
  const [state, setState] = useState<{ projectId: string; assets?: EditorAsset[]; error: string | null }>({ projectId, error: null });
  useEffect(
    () =>
      backend.watch<EditorAsset[]>(
        "assets:listEditorAssets",
        { projectId, uploadedOnly: true },
        (assets) => setState({ projectId, assets, error: null }),
        (error) => setState({ projectId, assets: [], error: failureMessage(error) }),
      ),
    [backend, projectId],
  );
  return state.projectId === projectId ? { assets: state.assets, error: state.error } : { assets: undefined, error: null };
}
