// One save of the video editor: refusals, naming a new video and the backend call.
import type { BackendClient } from "../../backend/client";
import type { CreativeVideoDocument } from "../videoDocument";
import { isConflict, NEW_VIDEO_NAME, nextVideoName, saveRefusal, type BoundVideo, type MediaItem } from "./editorDocument";

export interface SaveRequest {
  projectId: string;
  film: CreativeVideoDocument;
  name: string;
  selected: BoundVideo | null;
  dirty: boolean;
  /** Save as a new video ("Save a copy"). */
  copy: boolean;
  listedNames: readonly string[];
  media: readonly MediaItem[] | null;
  primaryLanguage: string;
}

export type SaveOutcome =
  | { kind: "skipped" }
  | { kind: "saved"; selected: BoundVideo; name: string }
  | { kind: "failed"; message: string; conflict: boolean };

function messageOf(error: unknown): string {
  return error instanceof Error ? error.message : String(error);
}

/**
 * Saves the document. The caller compares the returned name and `selected.document`
 * with its state when this resolves: only if nothing changed meanwhile is the document clean.
 */
export async function saveVideo(backend: Pick<BackendClient, "mutation">, r: SaveRequest): Promise<SaveOutcome> {
  if (!r.dirty && r.selected && !r.copy) return { kind: "skipped" };
  const refusal = saveRefusal(r.film, r.media, r.primaryLanguage);
  if (refusal) return { kind: "failed", message: refusal, conflict: false };
  const fresh = r.copy || !r.selected;
  const name = fresh && r.name === NEW_VIDEO_NAME ? nextVideoName(r.listedNames) : r.name;
  try {
    const result = await backend.mutation<{ id: string; revision: number }>("creatives:save", {
      projectId: r.projectId,
      ...(fresh ? {} : { id: r.selected!.id }),
      name,
      revision: fresh ? 0 : r.selected!.revision,
      document: r.film,
    });
    return { kind: "saved", name, selected: { id: result.id, name, revision: result.revision, document: r.film } };
  } catch (error) {
    const message = messageOf(error);
    return { kind: "failed", message, conflict: isConflict(message) };
  }
}
