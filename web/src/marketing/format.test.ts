import { describe, expect, it } from "vitest";
import { exactMicros, formatMoney, limitText, microsToText, toMicros } from "./format";

describe("marketing amounts", () => {
  it.each([
    ["12.5", 12_500_000],
    ["0.1", 100_000],
    ["10,5", 0],
    ["", 0],
    ["abc", 0],
    ["Infinity", 0],
    ["1e3", 1_000_000_000],
  ])("toMicros(%j) is %d", (text, micros) => {
    expect(toMicros(text)).toBe(micros);
  });

  it.each([
    [12_000_000, "12"],
    [12_050_000, "12.05"],
    [2_500_000, "2.50"],
    [10_009_999, "10"],
    [0, "0"],
  ])("microsToText(%d) is %s", (micros, text) => {
    expect(microsToText(micros)).toBe(text);
  });

  it.each([
    ["12.5", 12_500_000],
    [" 10,5 ", 10_500_000],
    ["0.1234567", 123_456],
    ["20", 20_000_000],
    // The exact rule never goes through a binary fraction: 0.29 × 1,000,000 would round to 289,999.99…
    ["0.29", 290_000],
  ])("the exact conversion of %j is %d", (text, micros) => {
    expect(exactMicros(text)).toBe(micros);
  });

  it.each([
    [20_000_000, "20"],
    [12_345_678, "12.35"],
    [12_500_000, "12.5"],
  ])("the limit %d reads %s", (micros, text) => {
    expect(limitText(micros)).toBe(text);
  });

  it("shows money in the locale's currency form, or with the code when it is no currency", () => {
    const eur = formatMoney(1_234_567, "EUR");
    expect(eur).toMatch(/1[.,]23/);
    expect(eur).toMatch(/€|EUR/);
    expect(formatMoney(1_234_567, "not a code")).toBe("1.23 not a code");
  });
});
