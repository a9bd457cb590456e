// The designer's commands on the selected elements, from the keyboard and the context menu: undo and
// redo, delete, duplicate, copy and paste of elements, styles and highlights, nudges, the hand and
// leaving crop; and moving an element to the front or back of its surface.
import type { DesignDocument, Element, RichTextElement } from "../../shared/design/schema";
import { copyElements, deleteElements, duplicateElements, nudgeElements, pasteElements } from "./clipboard";
import type { TextSelection } from "./inspector/model";
import type { EditorKeyAction } from "./keyboard";
import {
  copyHighlight,
  copyStyle,
  pasteHighlight,
  pasteOnSelectedTexts,
  pasteStyle,
  type HighlightClip,
  type StyleClip,
} from "./styleClipboard";
import { findElement } from "./workspaceElements";
import { announce } from "../../kit/announce";

export interface ElementCommandContext {
  document: DesignDocument;
  selection: string[];
  /** The artboard (or shelf) a paste lands on. */
  activeSurface: string | null;
  textSelection: TextSelection | null;
  clipboard: { current: Element[] };
  styleClip: { current: StyleClip | null };
  highlightClip: { current: HighlightClip | null };
  commit: (next: DesignDocument) => void;
  setSelection: (ids: string[]) => void;
  undo: () => void;
  redo: () => void;
  startPanning: () => void;
  leaveCrop: () => void;
}

export function runElementCommand(action: EditorKeyAction, ctx: ElementCommandContext): void {
  const { document, selection, activeSurface, textSelection, clipboard, styleClip, highlightClip, commit, setSelection } = ctx;
  switch (action.kind) {
    case "undo":
      ctx.undo();
      break;
    case "redo":
      ctx.redo();
      break;
    case "delete":
      if (selection.length > 0) commit(deleteElements(document, selection));
      setSelection([]);
      break;
    case "duplicate": {
      const result = duplicateElements(document, selection);
      commit(result.document);
      setSelection(result.selection);
      break;
    }
    case "copy":
      if (selection.length > 0) clipboard.current = copyElements(document, selection);
      break;
    case "paste": {
      const result = pasteElements(document, activeSurface ?? document.artboards[0]!.id, clipboard.current);
      if (!result) break;
      commit(result.document);
      clipboard.current = result.clipboard;
      setSelection(result.selection);
      break;
    }
    case "nudge": {
      if (selection.length === 0) break;
      const next = nudgeElements(document, selection, action.dx, action.dy);
      commit(next);
      announce(nudgedAnnouncement(next, selection));
      break;
    }
    case "copyStyles":
    case "copyHighlight": {
      const text = findElement(document, selection[selection.length - 1]);
      if (text?.type !== "richText") break;
      if (action.kind === "copyStyles") styleClip.current = copyStyle(text, textSelection);
      else highlightClip.current = copyHighlight(text, textSelection);
      break;
    }
    case "pasteStyles":
    case "pasteHighlight": {
      const styleCopy = styleClip.current;
      const highlight = highlightClip.current;
      const paste =
        action.kind === "pasteStyles"
          ? styleCopy && ((t: RichTextElement, range: TextSelection | null) => pasteStyle(t, range, styleCopy))
          : highlight && ((t: RichTextElement, range: TextSelection | null) => pasteHighlight(t, range, highlight));
      const next = paste ? pasteOnSelectedTexts(document, selection, textSelection, paste) : document;
      if (next !== document) commit(next);
      break;
    }
    case "clearSelection":
      setSelection([]);
      break;
    case "hand":
      ctx.startPanning();
      break;
    case "leaveCrop":
      ctx.leaveCrop();
      break;
    default:
      break;
  }
}

/** The document with the element moved to the front (or back) of the surface holding it. */
export function restackElement(document: DesignDocument, id: string, toFront: boolean): DesignDocument {
  const stack = (elements: Element[]) => {
    const element = elements.find((e) => e.id === id);
    if (!element) return elements;
    const rest = elements.filter((e) => e.id !== id);
    return toFront ? [...rest, element] : [element, ...rest];
  };
  return {
    ...document,
    artboards: document.artboards.map((a) => (a.elements.some((e) => e.id === id) ? { ...a, elements: stack(a.elements) } : a)),
    shelf: document.shelf.elements.some((e) => e.id === id) ? { ...document.shelf, elements: stack(document.shelf.elements) } : document.shelf,
  };
}

/** Where a keyboard nudge left the selection, said aloud: the canvas shows it to sighted users only. */
export function nudgedAnnouncement(document: DesignDocument, selection: readonly string[]): string {
  if (selection.length > 1) return `${selection.length} layers moved`;
  const element = findElement(document, selection[0]);
  if (!element) return "Moved";
  const { x, y } = element.transform;
  return `${element.name} at X ${Math.round(x)}, Y ${Math.round(y)}`;
}
