import { describe, expect, it } from "vitest";
import { appConsolePage } from "./AscAssetLibraryPanel";

describe("the creatives panel's App Store Connect pages", () => {
  it.each([
    ["6450000001", "https://appstoreconnect.apple.com/apps/6450000001/distribution"],
    ["demo-app", null],
    ["", null],
    ["123/../../evil", null],
    ["1".repeat(31), null],
  ])("app %s opens %s", (app, address) => expect(appConsolePage(app, (id) => `/apps/${id}/distribution`)).toBe(address));
});
