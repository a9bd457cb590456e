import { describe, expect, it } from "vitest";
import { MOTION_REFERENCE } from "./motionReference";
import { artboardMotion, element, layerAnimation } from "../shared/design/schema";

const box = { x: 0, y: 0, width: 100, height: 100, rotation: 0, opacity: 1 };

describe("motion reference", () => {
  it("holds twelve recipes, each a valid layer, animation or motion", () => {
    const recipes = Object.entries(MOTION_REFERENCE.recipes);
    expect(recipes).toHaveLength(12);
    for (const [name, recipe] of recipes) {
      expect(recipe.note.length, name).toBeGreaterThan(0);
      if ("layer" in recipe) {
        const parsed = element.safeParse({ id: name, name, transform: box, locked: false, hidden: false, ...recipe.layer });
        expect(parsed.error?.issues, name).toBeUndefined();
      }
      if ("animation" in recipe) expect(layerAnimation.safeParse(recipe.animation).error?.issues, name).toBeUndefined();
      if ("motion" in recipe) expect(artboardMotion.safeParse(recipe.motion).error?.issues, name).toBeUndefined();
    }
  });
});
