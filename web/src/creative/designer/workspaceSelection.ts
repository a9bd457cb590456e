// What the workspace is editing: the language of the texts, the selected elements and their
// surface, the text selection and draft in the canvas, the element in crop mode and the text
// the canvas is asked to open for editing.
import { useEffect, useState } from "react";
import type { UiProject } from "../../store/uiStore";
import type { DesignDocument } from "../../shared/design/schema";
import { CROPPABLE, type TextSelection } from "./inspector/model";
import { useSelectionRepair } from "./selectionRepair";
import type { DesignerSession } from "./session";
import { findElement } from "./workspaceElements";

/** The languages of the design, the primary first, and the one being edited. */
export function useEditingLocale(document: DesignDocument | null, project: UiProject) {
  const primaryLocale = document?.locale ?? project.primaryLocale ?? "en-US";
  const languages = [...new Set([primaryLocale, ...(project.locales ?? [])])];
  const [editingLocale, setEditingLocale] = useState<string | null>(null);
  const locale = editingLocale && languages.includes(editingLocale) ? editingLocale : primaryLocale;
  return { languages, locale, setEditingLocale };
}

export function useWorkspaceSelection(document: DesignDocument | null, session: DesignerSession) {
  const [selection, setSelection] = useState<string[]>([]);
  const [activeSurface, setActiveSurface] = useState<string | null>(null);
  const [editRequest, setEditRequest] = useState<{ elementId: string } | null>(null);
  useSelectionRepair(document, setSelection, setActiveSurface);
  const [textSelection, setTextSelection] = useState<TextSelection | null>(null);
  const [textDraft, setTextDraft] = useState<{ elementId: string; text: string } | null>(null);
  const [cropElementId, setCropElementId] = useState<string | null>(null);
  const requestCrop = (elementId: string) => {
    const element = findElement(session.document(), elementId);
    if (!element || element.locked || !CROPPABLE.has(element.type)) return;
    setSelection([elementId]);
    setCropElementId(elementId);
  };
  // Any selection other than exactly the cropped element leaves crop mode.
  useEffect(() => {
    if (cropElementId && !(selection.length === 1 && selection[0] === cropElementId)) setCropElementId(null);
  }, [selection, cropElementId]);
  return {
    selection,
    setSelection,
    activeSurface,
    setActiveSurface,
    editRequest,
    setEditRequest,
    textSelection,
    setTextSelection,
    textDraft,
    setTextDraft,
    cropElementId,
    setCropElementId,
    requestCrop,
  };
}

export type WorkspaceSelection = ReturnType<typeof useWorkspaceSelection>;
