// Applying the AI's scene texts to a copy of the document. The answer is outside
// input: it must name every scene of the request exactly once and nothing else.
import { DEFAULT_SCENE_STYLE, type CreativeVideoDocument, type VideoScene } from "../videoDocument";

export interface SuggestedText {
  id: string;
  headline: string;
  subtitle: string;
}

export const STALE_SUGGESTION = "The video changed. Generate a fresh suggestion before applying it.";
export const UNUSABLE_SUGGESTION = "The suggestion did not match the video's scenes. Try again.";

/** The scene texts sent for one language, each falling back to the primary language. */
export function suggestionRequestScenes(doc: CreativeVideoDocument, language: string, primary: string): SuggestedText[] {
  return doc.scenes.map((s) => ({
    id: s.id,
    headline: s.text[language] ?? s.text[primary] ?? "",
    subtitle: s.subtitle?.[language] ?? s.subtitle?.[primary] ?? "",
  }));
}

function answerMatches(scenes: readonly VideoScene[], answer: readonly SuggestedText[]): boolean {
  const ids = answer.map((a) => a.id);
  const known = new Set(scenes.map((s) => s.id));
  return new Set(ids).size === ids.length && ids.length === scenes.length && ids.every((id) => known.has(id));
}

const SUGGESTED_STYLE = { ...DEFAULT_SCENE_STYLE, layout: "full", fit: "cover", textPosition: "bottom", textAnimation: "none" } as const;

/**
 * Puts one language's answer into `doc`. Without translation the non-card scenes
 * follow the answer's order, title cards after them in their own order.
 */
export function applySuggestedTexts(
  doc: CreativeVideoDocument,
  answer: readonly SuggestedText[],
  language: string,
  reorder: boolean,
): { ok: true; document: CreativeVideoDocument } | { ok: false; message: string } {
  if (!answerMatches(doc.scenes, answer)) return { ok: false, message: UNUSABLE_SUGGESTION };
  const byId = new Map(answer.map((a) => [a.id, a]));
  let scenes = doc.scenes;
  if (reorder) {
    const sceneById = new Map(scenes.map((s) => [s.id, s]));
    const ordered = answer.map((a) => sceneById.get(a.id)!).filter((s) => s.kind !== "card");
    scenes = [...ordered, ...scenes.filter((s) => s.kind === "card")];
  }
  const updated = scenes.map((scene) => {
    const text = byId.get(scene.id)!;
    return {
      ...scene,
      style: scene.style ?? { ...SUGGESTED_STYLE },
      text: { ...scene.text, [language]: text.headline },
      subtitle: { ...scene.subtitle, [language]: text.subtitle },
    };
  });
  return { ok: true, document: { ...doc, schemaVersion: 2, scenes: updated } };
}

/** A suggestion may be applied only to the document it was made from. */
export function staleSuggestion(current: CreativeVideoDocument, madeFrom: string): string | null {
  return JSON.stringify(current) === madeFrom ? null : STALE_SUGGESTION;
}
