// Designs made in one call with their rows, and opening one just made.
import { useBackend } from "../../backend/hooks";
import { uiStore } from "../../store/uiStore";
import type { DesignDocument } from "../../shared/design/schema";



export interface CreatedDesign {
  designId: string;
  artboards: { documentId: string; artboardId: string; revision: number }[];
}
export const createDesignRows = (backend: ReturnType<typeof useBackend>, args: { projectId: string; name: string; document: DesignDocument; replaceSameLocale?: boolean }) =>
  backend.mutation<CreatedDesign>("designs:create", { ...args });
/** Opens a just-created design with the rows the backend made for it. */
export function hydrateCreated(projectId: string, document: DesignDocument, created: CreatedDesign): void {
  uiStore.getState().hydrateProjectDocument(projectId, {
    document,
    designId: created.designId,
    artboards: Object.fromEntries(created.artboards.map((a) => [a.documentId, { artboardId: a.artboardId, revision: a.revision }])),
  });
}
