import { describe, expect, it } from "vitest";
import { ascConsoleLinks, parsePlayConsoleAddress, playConsoleLinks } from "./consoleLinks";
import {
  appStoreLocaleName,
  appStoreLocaleTable,
  playLocaleName,
  playLocaleTable,
  toAppStoreLocale,
  toAppStoreLocales,
  toPlayLocale,
  toPlayLocales,
} from "./storeLocales";

describe("locale tables", () => {
  it("hold 50 App Store and 78 Google Play languages, each once", () => {
    expect(appStoreLocaleTable).toHaveLength(50);
    expect(playLocaleTable).toHaveLength(78);
    expect(new Set(playLocaleTable.map((l) => l.code)).size).toBe(78);
  });

  it.each([
    ["sk-SK", "Slovak", "sk-SK"],
    ["iw-IL", "iw-IL", "Hebrew"],
    ["xx-YY", "xx-YY", "xx-YY"],
  ])("names %s by its table or by its code", (code, apple, play) => {
    expect(appStoreLocaleName(code)).toBe(apple);
    expect(playLocaleName(code)).toBe(play);
  });
});

describe("toAppStoreLocale", () => {
  it.each([
    ["sk-SK", "sk-SK"],
    ["en-us", "en-US"],
    ["iw-IL", "he"],
    ["es-419", "es-MX"],
    ["ZH-cn", "zh-Hans"],
    ["zh-TW", "zh-Hant"],
    ["ja-JP", "ja"],
    ["ar", "ar-SA"],
    ["de-DE", "de-DE"],
    // Google Play codes whose language has several App Store codes, or none.
    ["en-IN", null],
    ["es-US", null],
    ["zh-HK", null],
    ["af", null],
    // In neither table.
    ["xx-YY", null],
    ["toString", null],
  ])("%s → %s", (code, expected) => expect(toAppStoreLocale(code)).toBe(expected));

  it("lists each resolved code once in first-seen order and drops the rest", () => {
    expect(toAppStoreLocales(["iw-IL", "xx", "he", "en-US", "es-419"])).toEqual(["he", "en-US", "es-MX"]);
  });
});

describe("toPlayLocale", () => {
  it.each([
    ["en-gb", "en-GB"],
    ["he", "iw-IL"],
    ["es-MX", "es-419"],
    ["zh-Hans", "zh-CN"],
    ["ja", "ja-JP"],
    ["ar-SA", "ar"],
    ["sk-SK", "sk"],
    ["fr", null],
    ["es", null],
    ["xx-YY", null],
    ["qq", null],
  ])("%s → %s", (code, expected) => expect(toPlayLocale(code)).toBe(expected));

  it("keeps answers in order without repeats", () => {
    expect(toPlayLocales(["he", "iw-IL", "nope-NO", "ja"])).toEqual(["iw-IL", "ja-JP"]);
  });
});

describe("App Store Connect links", () => {
  it("builds the app's pages from a numeric id and a safe build id", () => {
    const links = ascConsoleLinks("1234567890")!;
    expect(links.listing).toBe("https://appstoreconnect.apple.com/apps/1234567890/appstore");
    expect(links.version).toBe("https://appstoreconnect.apple.com/apps/1234567890/distribution/ios/version/inflight");
    expect(links.build("abc_1-2")).toBe("https://appstoreconnect.apple.com/apps/1234567890/testflight/ios/abc_1-2");
    expect(links.build("../x")).toBe(links.testFlight);
  });

  it.each(["", "12a", "1".repeat(31), "../1", null])("gives no links for app id %o", (id) => expect(ascConsoleLinks(id)).toBeNull());
});

describe("Play Console links", () => {
  const console = "https://play.google.com/console";

  it("links the app's own pages when both ids count", () => {
    const links = playConsoleLinks("com.example.app", "123", "456")!;
    const base = `${console}/developers/123/app/456`;
    expect(links).toMatchObject({
      exact: true,
      dashboard: `${base}/app-dashboard`,
      releases: `${base}/releases/overview`,
      publishing: `${base}/publishing`,
      bundles: `${base}/bundle-explorer-selector`,
      users: `${console}/developers/123/users-and-permissions`,
    });
    expect(["production", "beta", "alpha", "internal", "custom"].map((t) => links.track(t))).toEqual([
      `${base}/tracks/production`,
      `${base}/tracks/open-testing`,
      `${base}/closed-testing`,
      `${base}/tracks/internal-testing`,
      `${base}/releases/overview`,
    ]);
  });

  it.each([
    ["123", "x9", `${console}/developers/123/app-list`, `${console}/developers/123/users-and-permissions`],
    [null, "456", console, console],
    ["12a", "456", console, console],
  ])("falls back to the app list with developer %o and app %o", (developer, app, every, users) => {
    const links = playConsoleLinks("com.example.app", developer, app)!;
    expect(links.exact).toBe(false);
    expect([links.dashboard, links.releases, links.track("production")]).toEqual([every, every, every]);
    expect(links.users).toBe(users);
  });

  it.each(["app", "com.", "1com.example", "com.example-app", "com..x", ""])("gives no links for package %o", (name) =>
    expect(playConsoleLinks(name, "1", "2")).toBeNull(),
  );

  it.each([
    [" https://play.google.com/console/u/0/developers/123/app/456/app-dashboard ", { developerId: "123", appId: "456" }],
    ["https://play.google.com/console/developers/123", { developerId: "123" }],
    ["https://play.google.com/console/developers/123/", { developerId: "123" }],
    ["http://play.google.com/console/developers/123", null],
    ["https://play.google.com.evil.example/console/developers/123", null],
    ["https://play.google.com/console/developers/123abc", null],
    ["https://play.google.com/developers/123", null],
    ["not a url", null],
  ])("reads %s", (text, expected) => expect(parsePlayConsoleAddress(text)).toEqual(expected));
});
