import { describe, expect, it } from "vitest";
import { ascAppPage } from "./consoleLinks";

describe("App Store Connect pages of an app", () => {
  it.each([
    ["6450000001", "https://appstoreconnect.apple.com/apps/6450000001/distribution"],
    ["demo-app", null],
    ["", null],
    [null, null],
    ["123/../../evil", null],
    ["1".repeat(31), null],
  ])("app %s opens %s", (app, address) => expect(ascAppPage(app, (id) => `/apps/${id}/distribution`)).toBe(address));
});
