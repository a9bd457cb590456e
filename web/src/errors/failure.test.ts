import { describe, expect, it } from "vitest";
import { failureCode, failureMessage, failureText, formatBytes } from "./failure";

describe("failureMessage", () => {
  it.each([
    [{ data: "RATE_LIMITED:90000" }, "Too many requests. Try again in 2 min."],
    ["RATE_LIMITED: 1500", "Too many requests. Try again in 2 sec."],
    ["RATE_LIMITED", "Too many requests. Try again in a moment."],
    ["RATE_LIMITED:7200000", "Too many requests. Try again in 2 h."],
    ["UNSUPPORTED_FILE_TYPE: expected an IMAGE file", "Only images can be used here."],
    ["UNSUPPORTED_FILE_TYPE", "This file type is not supported."],
    ["INPUT_TOO_LARGE:partials", "Too many files selected. Pick fewer files."],
    ["INPUT_TOO_LARGE:whatever", "This is too long. Shorten it and try again."],
    ["INPUT_TOO_LARGE:constructor", "This is too long. Shorten it and try again."],
    ["AI_UPLOAD_TOO_LARGE:5242880", "This image is too large. The limit is 5 MB."],
    ["AI_UPLOAD_TOO_LARGE:512000", "This image is too large. The limit is 500 KB."],
    ["AI_UPLOAD_TOO_LARGE:0", "This image is too large."],
    ["App Store Connect 400: bad request", "App Store Connect could not load this. Try again later."],
    ["Error: App Store Connect 400", "App Store Connect could not load this. Try again later."],
    ["App Store Connect 4001: odd", "App Store Connect 4001: odd"],
    ["REMOTE_CHANGED: The listing changed elsewhere.", "REMOTE_CHANGED: The listing changed elsewhere."],
    ["Forbidden", "You do not have access to this."],
    ["Forbidden.", "Forbidden."],
    ["Unauthenticated", "Your session ended. Sign in again."],
    [new Error("  Plain sentence.  "), "Plain sentence."],
    ["toString", "toString"],
    [42, "42"],
    [null, "null"],
  ])("%j gives %j", (failure, message) => {
    expect(failureMessage(failure)).toBe(message);
  });

  it("recovers the sentence a backend function threw", () => {
    const error = new Error(
      "[CONVEX M(projects:create)] [Request ID: abc] Server Error\nUncaught Error: The name is taken.\n    at handler (../convex/projects.ts:10:5)\n  Called by client",
    );
    expect(failureMessage(error)).toBe("The name is taken.");
  });

  it("hides client-tagged errors without a thrown message", () => {
    expect(failureMessage(new Error("[CONVEX Q(x:y)] [Request ID: 1] Server Error"))).toBe(
      "Something went wrong. Try again.",
    );
  });
});

describe("failureCode", () => {
  it.each([
    ["REMOTE_CHANGED: x", "REMOTE_CHANGED"],
    ["BUSY:", "BUSY"],
    ["NOT_FOUND", "NOT_FOUND"],
    ["ABC: three letters", null],
    ["Remote changed", null],
    ["BUSYNESS is high", null],
  ])("%j gives %j", (text, code) => {
    expect(failureCode(text)).toBe(code);
  });

  it("reads the code of a backend error's data", () => {
    expect(failureText({ data: "RATE_LIMITED:5" })).toBe("RATE_LIMITED:5");
    expect(failureCode({ data: "RATE_LIMITED:5" })).toBe("RATE_LIMITED");
  });
});

describe("formatBytes", () => {
  it.each([
    [1_610_612_736, "1.5 GB"],
    [2_147_483_648, "2 GB"],
    [3_000_000, "3 MB"],
    [1_500, "1 KB"],
    [0, "0 KB"],
    [-10, "0 KB"],
  ])("%d bytes give %s", (bytes, text) => {
    expect(formatBytes(bytes)).toBe(text);
  });
});
