import { describe, expect, it } from "vitest";
import { setGeometry } from "./ElementSections";

const box = { x: 0, y: 0, width: 200, height: 100, rotation: 0, opacity: 1 };

describe("inspector geometry", () => {
  it.each([
    ["width", 300, true, { width: 300, height: 150 }],
    ["width", 300, false, { width: 300, height: 100 }],
    ["height", 50, true, { width: 100, height: 50 }],
    ["width", 0, true, { width: 1, height: 1 }],
    ["rotation", -30, true, { rotation: -30 }],
  ] as const)("%s = %i with the lock %s gives %o", (key, value, locked, expected) => {
    expect(setGeometry(box, key, value, locked)).toMatchObject(expected);
  });
});
