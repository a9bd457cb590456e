// The project's screen recordings for video layers: the first 50 non-missing videos of the media
// library ("creatives:browseMedia"), read once per open.
import { useEffect, useState } from "react";
import { useBackend } from "../../../backend/hooks";
import { failureMessage } from "../../../errors/failure";

export interface ProjectRecording {
  _id: string;
  fileName?: string;
  width?: number;
  height?: number;
  duration?: number;
  missing?: boolean;
}

export const recordingLabel = (r: Pick<ProjectRecording, "fileName">) => r.fileName || "Recording";

export function useProjectRecordings(projectId: string, wanted: boolean): { recordings: ProjectRecording[] | undefined; error: string | null } {
  const backend = useBackend();
  const [state, setState] = useState<{ recordings?: ProjectRecording[]; error: string | null }>({ error: null });
  useEffect(() => {
    if (!wanted) return;
    let live = true;
    backend
      .query<{ page: ProjectRecording[] }>("creatives:browseMedia", { projectId, search: "", kind: "video", paginationOpts: { numItems: 50, cursor: null } })
      .then((result) => live && setState({ recordings: result.page.filter((r) => !r.missing), error: null }))
      .catch((error) => live && setState({ recordings: [], error: failureMessage(error) }));
    return () => {
      live = false;
    };
  }, [backend, projectId, wanted]);
  return { recordings: state.recordings, error: state.error };
}
