import { describe, expect, it } from "vitest";
import { hsvToHex, hsvToRgb, normalizeHex, readRecentColors, rememberRecentColor, rgbToHex, rgbToHsv, RECENT_COLORS_KEY } from "./color";
import { clampAndRound, parseTyped, scrubValue } from "./scrub";

describe("colour helpers", () => {
  it.each([
    ["ABC", "#aabbcc"],
    ["#AbC", "#aabbcc"],
    ["  aabbcc  ", "#aabbcc"],
    ["#2A0F5E", "#2a0f5e"],
    ["#abcd", null],
    ["ggg", null],
    ["##abc", null],
    ["", null],
  ])("normalizeHex(%j) = %j", (text, hex) => {
    expect(normalizeHex(text)).toBe(hex);
  });

  it("converts between rgb, hex and hsv", () => {
    expect(rgbToHex({ r: 300, g: -4, b: 127.5 })).toBe("#ff0080");
    expect(rgbToHsv({ r: 0, g: 0, b: 255 })).toEqual({ h: 240, s: 1, v: 1 });
    expect(hsvToRgb({ h: 480, s: 1, v: 1 })).toEqual({ r: 0, g: 255, b: 0 });
    expect(hsvToHex(rgbToHsv({ r: 42, g: 15, b: 94 }))).toBe("#2a0f5e");
  });

  it("keeps at most 8 recent colours, newest first, and drops bad stored entries", () => {
    localStorage.setItem(RECENT_COLORS_KEY, JSON.stringify(["#111111", 5, "#222222"]));
    expect(readRecentColors()).toEqual(["#111111", "#222222"]);
    for (let i = 0; i < 9; i++) rememberRecentColor(`#00000${i}`);
    rememberRecentColor("#000003");
    const list = readRecentColors();
    expect(list).toHaveLength(8);
    expect(list[0]).toBe("#000003");
    expect(new Set(list).size).toBe(8);
    localStorage.setItem(RECENT_COLORS_KEY, "{}");
    expect(readRecentColors()).toEqual([]);
  });
});

describe("scrub arithmetic", () => {
  it.each([
    [{ shift: true, alt: false }, { scrubStep: 0.5, max: 100 }, 100],
    [{ shift: false, alt: true }, { scrubStep: 0.5, max: 100, step: 0.01 }, 11.85],
    [{ shift: false, alt: false }, { scrubStep: 0.5, max: 100, step: 0.5 }, 28.5],
  ])("dragging 37 px from 10 with %j and %j gives %d", (modifiers, rules, value) => {
    expect(scrubValue(10, 37, modifiers, rules)).toBe(value);
  });

  it.each([
    ["1,5", { step: 0.1 }, 1.5],
    ["1,5", {}, 2],
    ["-2.5", {}, -3],
    [" 7 ", { min: 0, max: 5 }, 5],
    ["1.234", { precision: 2 }, 1.23],
    ["abc", {}, null],
    ["", {}, null],
  ])("typing %j with %j gives %j", (text, rules, value) => {
    expect(parseTyped(text, rules)).toBe(value);
  });

  it("rounds to the decimals of the step", () => {
    expect(clampAndRound(0.1 + 0.2, { step: 0.01 })).toBe(0.3);
  });
});
