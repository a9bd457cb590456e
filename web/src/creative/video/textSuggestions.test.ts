import { describe, expect, it } from "vitest";
import { applySuggestedTexts, staleSuggestion, suggestionRequestScenes, STALE_SUGGESTION, UNUSABLE_SUGGESTION } from "./textSuggestions";
import { film, scene } from "./testFixtures";

const doc = film([
  scene("a", { text: { "en-US": "Plan" } }),
  scene("card", { kind: "card", assetId: "", duration: 3 }),
  scene("b"),
]);
const said = (...ids: string[]) => ids.map((id) => ({ id, headline: `H ${id}`, subtitle: `S ${id}` }));

describe("text suggestions", () => {
  it("sends each scene's text, falling back to the primary language", () => {
    expect(suggestionRequestScenes(doc, "de-DE", "en-US")[0]).toEqual({ id: "a", headline: "Plan", subtitle: "" });
  });

  it("reorders non-card scenes by the answer with cards last, and styles unstyled scenes", () => {
    const result = applySuggestedTexts(doc, said("b", "card", "a"), "en-US", true);
    expect(result.ok).toBe(true);
    if (!result.ok) return;
    expect(result.document.scenes.map((s) => s.id)).toEqual(["b", "a", "card"]);
    expect(result.document.scenes[0]).toMatchObject({
      text: { "en-US": "H b" },
      subtitle: { "en-US": "S b" },
      style: { layout: "full", fit: "cover", textPosition: "bottom", textAnimation: "none" },
    });
    expect(result.document.schemaVersion).toBe(2);
  });

  it("keeps the order when translating", () => {
    const result = applySuggestedTexts(doc, said("b", "card", "a"), "de-DE", false);
    expect(result.ok && result.document.scenes.map((s) => s.id)).toEqual(["a", "card", "b"]);
  });

  it.each([
    ["misses a scene", said("a", "b")],
    ["names a scene twice", said("a", "b", "b")],
    ["names a scene twice in place of one", said("a", "a", "b")],
    ["names an unknown scene", said("a", "card", "zz")],
    ["names an extra scene", said("a", "card", "b", "zz")],
  ])("an answer that %s is refused whole", (_, answer) => {
    expect(applySuggestedTexts(doc, answer, "en-US", true)).toEqual({ ok: false, message: UNUSABLE_SUGGESTION });
  });

  it("refuses a suggestion made from an older document", () => {
    const madeFrom = JSON.stringify(doc);
    expect(staleSuggestion(doc, madeFrom)).toBeNull();
    expect(staleSuggestion({ ...doc, posterTime: 1 }, madeFrom)).toBe(STALE_SUGGESTION);
  });
});
