// Translating a design's screenshot texts into the project's other languages: the check that there is
// text to translate, the dialog's open state, and the translated texts applied to the latest design.
import { useState } from "react";
import { useBackend } from "../../backend/hooks";
import type { DesignDocument } from "../../shared/design/schema";
import { applyTranslations, textsToTranslate } from "./aiText";
import type { DesignerSession } from "./session";

export interface ScreenshotTranslationOptions {
  session: DesignerSession;
  document: DesignDocument | null;
  projectId: string;
  commit: (next: DesignDocument) => void;
}

export function useScreenshotTranslation({ session, document, projectId, commit }: ScreenshotTranslationOptions) {
  const backend = useBackend();
  const [translating, setTranslating] = useState(false);
  const openTranslate = () => {
    if (!document) return;
    try {
      textsToTranslate(document);
      setTranslating(true);
    } catch (error) {
      session.showError(error);
    }
  };
  const translate = async (codes: string[]) => {
    const doc = session.document();
    if (!doc) return;
    const result = await backend.action<{ results: { locale: string; screenshotTexts: { id: string; text: string }[] }[] }>("ai/translate:translateListing", {
      projectId,
      store: "apple",
      sourceLocale: doc.locale,
      targetLocales: codes,
      fields: [],
      screenshotTexts: textsToTranslate(doc),
    });
    const latest = session.document();
    if (latest) commit(applyTranslations(latest, result.results));
  };

  return { translating, setTranslating, openTranslate, translate };
}
