// What the canvas reports, committed on the latest design: moved, resized and rotated elements
// (posed as keyframes on a paused animated artboard), elements moved or copied between surfaces,
// texts edited in place and crops, each in the editing language.
import { layerInLanguage, setBoxInLanguage, setTextInLanguage } from "../document";
import type { Crop } from "../fills";
import type { DesignDocument, Element, Transform } from "../../shared/design/schema";
import { poseMoves } from "./animation";
import type { ElementTransform } from "./DesignerCanvas";
import { CROPPABLE, updateElements } from "./inspector/model";
import type { Slot } from "./layout";
import { moveElementsBetween, type MovedElement } from "./operations";
import type { RecordingClock } from "./recordingClock";
import type { DesignerSession } from "./session";
import { findElement, plain, surfaceOfElement, withTransform } from "./workspaceElements";

export interface CanvasEditsOptions {
  session: DesignerSession;
  document: DesignDocument | null;
  locale: string;
  slots: Slot[];
  motion: RecordingClock;
  setActiveSurface: (id: string) => void;
}

export function canvasEdits({ session, document, locale, slots, motion, setActiveSurface }: CanvasEditsOptions) {
  const { clock, animating, record } = motion;
  const applyTransforms = (reported: ElementTransform[]) => {
    const held = clock.state;
    const posing = animating && held && !held.playing ? session.document()?.artboards.find((a) => a.id === held.surfaceId && a.motion) : undefined;
    const posed = posing && held ? poseMoves(posing, reported, held.time, record) : { moves: reported };
    if ("keyframed" in posed) {
      session.commitFromLatest((latest) => ({ ...latest, artboards: latest.artboards.map((a) => (a.id === posed.keyframed.id ? posed.keyframed : a)) }));
      return;
    }
    const changes = posed.moves;
    session.commitFromLatest((latest) => ({
      ...latest,
      artboards: latest.artboards.map((a) => {
        const mine = changes.filter((c) => c.surfaceId === a.id);
        if (mine.length === 0) return a;
        return {
          ...a,
          elements: a.elements.map((e) => {
            const change = mine.find((c) => c.elementId === e.id);
            return change ? withTransform(e, change.transform, locale, latest.locale) : e;
          }),
        };
      }),
    }));
  };

  const moveElements = (from: string, to: string, moves: MovedElement[], copy: boolean) => {
    const origin = slots.find((s) => s.id === to) ?? { x: 0, y: 0 };
    session.commitFromLatest((latest) => moveElementsBetween(latest, from, to, moves, copy, origin));
    setActiveSurface(to);
  };

  const editText = (surfaceId: string, elementId: string, text: string) => {
    const element = findElement(session.document(), elementId);
    if (element?.type !== "richText" || plain(layerInLanguage(element, locale, document?.locale ?? locale)) === text) return;
    session.commitFromLatest((latest) => ({
      ...latest,
      artboards: latest.artboards.map((a) =>
        a.id !== surfaceId
          ? a
          : { ...a, elements: a.elements.map((e) => (e.id === elementId && e.type === "richText" && plain(e) !== text ? setTextInLanguage(e, locale, latest.locale, text) : e)) },
      ),
    }));
  };

  const commitCrop = ({ surfaceId, elementId, transform, crop }: { surfaceId: string; elementId: string; transform: Transform; crop: Crop }) =>
    session.commitFromLatest((latest) =>
      updateElements(latest, [elementId], (e) => (surfaceOfElement(latest, e.id) === surfaceId && CROPPABLE.has(e.type) ? ({ ...setBoxInLanguage(e, locale, latest.locale, transform), crop } as Element) : e)),
    );

  return { applyTransforms, moveElements, editText, commitCrop };
}
