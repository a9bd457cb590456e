import { describe, expect, it } from "vitest";
import { compareVersions, incrementVersion } from "../shared/ui/versionText";
import type { AppleBuild, AppleReleaseStatus, LocalBuild } from "../native/types";
import { appStoreConnectLinks } from "../shared/stores/appStoreConnectLinks";
import { describeAppleIssue } from "./describeAppleIssue";
import { buildState, defaultBuildId, newerBuild, nextLocalBuild, phaseBadge, releaseSummary, suggestedVersion } from "./releaseState";
import { relativeTime } from "./relativeTime";

const build = (id: string, fields: Partial<AppleBuild> = {}): AppleBuild => ({ id, buildNumber: id, processingState: "VALID", expired: false, versionString: "1.3.0", ...fields });
const status = (fields: Partial<AppleReleaseStatus>): AppleReleaseStatus => ({ builds: [], fetchedAt: 0, ...fields });
const version = (versionString: string, phase = "live") => ({ id: `v-${versionString}`, versionString, state: "X", phase });

describe("versions", () => {
  it.each([
    ["1.2.10", "1.2.9", 1],
    ["1.2", "1.2.0", 0],
    ["1.2.0.1", "1.2", 1],
    ["1.x", "1.0", 0],
    ["2", "10", -1],
  ])("compareVersions(%s, %s) has the sign %i", (a, b, sign) => {
    expect(Math.sign(compareVersions(a, b))).toBe(sign);
  });

  it.each([
    ["1.2.9", "1.2.10"],
    ["1", "2"],
    ["1.beta", "1.1"],
  ])("incrementVersion(%s) = %s", (v, next) => expect(incrementVersion(v)).toBe(next));
});

describe("relativeTime", () => {
  const now = Date.parse("2026-12-18T12:00:00Z");
  it.each<[string | number | undefined, string]>([
    [undefined, ""],
    ["not a date", ""],
    [now + 5_000, "just now"],
    [now - 59_999, "just now"],
    [now - 60_000, "1 min ago"],
    [now - 3_599_999, "59 min ago"],
    [now - 3_600_000, "1 h ago"],
    ["2026-12-17T12:00:00Z", "1 day ago"],
    [now - 3 * 86_400_000 - 1, "3 days ago"],
  ])("%s → %s", (time, text) => expect(relativeTime(time, now)).toBe(text));
});

describe("release state", () => {
  it("badges unknown phases as App Store Connect's and summarises current before live", () => {
    expect(phaseBadge("pending_release")).toEqual({ label: "Approved", tone: "green" });
    expect(phaseBadge("toString")).toEqual({ label: "In App Store Connect", tone: "slate" });
    expect(releaseSummary(status({ live: version("1.0"), current: version("1.1", "in_review") }))).toEqual({ label: "In review", tone: "blue" });
    expect(releaseSummary(status({ live: version("1.0") }))).toEqual({ label: "Live", tone: "green" });
    expect(releaseSummary(status({}))).toBeNull();
  });

  it.each<[Partial<AppleBuild>, string | undefined, string]>([
    [{ expired: true, processingState: "PROCESSING" }, "1.3.0", "expired"],
    [{ processingState: "PROCESSING" }, "1.3.0", "processing"],
    [{ processingState: "FAILED" }, "1.3.0", "invalid"],
    [{ versionString: "1.4.0" }, "1.3.0", "wrong_version"],
    [{ versionString: undefined }, "1.3.0", "ok"],
    [{ versionString: "1.4.0" }, undefined, "ok"],
  ])("buildState of %j for %s is %s", (fields, v, state) => expect(buildState(build("b", fields), v)).toBe(state));

  it("selects the attached build when it is ok, else the first ok one", () => {
    const builds = [build("p", { processingState: "PROCESSING" }), build("a"), build("b")];
    expect(defaultBuildId(builds, "b", "1.3.0")).toBe("b");
    expect(defaultBuildId(builds, "p", "1.3.0")).toBe("a");
    expect(defaultBuildId([build("w", { versionString: "2.0" })], undefined, "1.3.0")).toBeNull();
  });

  it.each<[Partial<AppleReleaseStatus>, string, string | null]>([
    [{ live: version("1.2.0"), newestBuild: build("7", { versionString: "1.3.0" }) }, "1.3.0", "7"],
    [{ live: version("1.2.9"), newestBuild: build("7", { versionString: "1.2.9" }) }, "1.2.10", null],
    [{ live: version("1.2.9") }, "1.2.10", null],
    [{ live: version("1.2.0"), current: version("1.4", "draft"), newestBuild: build("8", { versionString: "1.3.0" }) }, "1.5", null],
    [{}, "1.0", null],
    [{ newestBuild: build("1", { versionString: "0.9" }) }, "0.9", "1"],
  ])("status %j suggests %s, newer build %s", (fields, suggested, newer) => {
    const s = status(fields);
    expect(suggestedVersion(s)).toBe(suggested);
    expect(newerBuild(s)?.id ?? null).toBe(newer);
  });

  it("offers the newest local build of this app that the store does not know", () => {
    const local = (fileName: string, modifiedAt: number, fields: Partial<LocalBuild> = {}): LocalBuild => ({ path: `/p/${fileName}`, fileName, kind: "ipa", size: 1, modifiedAt, ...fields });
    const builds = [
      local("old.ipa", 1, { buildNumber: "40", appId: "com.a" }),
      local("known.ipa", 5, { buildNumber: "41", appId: "com.a" }),
      local("other.ipa", 9, { buildNumber: "99", appId: "com.b" }),
      local("plain.ipa", 3),
    ];
    expect(nextLocalBuild(builds, "com.a", ["41"])?.fileName).toBe("plain.ipa");
    expect(nextLocalBuild(builds, "com.a", ["41", "40"])?.fileName).toBe("plain.ipa");
    expect(nextLocalBuild(builds.slice(0, 3), "com.a", ["41", "40"])).toBeNull();
    expect(nextLocalBuild(builds, undefined, [])?.fileName).toBe("other.ipa");
  });
});

describe("describeAppleIssue", () => {
  const links = appStoreConnectLinks("123")!;
  it.each([
    ["app_privacy", "Answer the App Privacy questions", { kind: "url", label: "Open", url: "https://appstoreconnect.apple.com/apps/123/distribution/privacy" }],
    ["screenshots", "Add screenshots", { kind: "stores", label: "Stores" }],
    ["permission", "This key can't send for review", { kind: "settings", label: "Settings" }],
    ["export_compliance", "Answer the encryption question", undefined],
    ["build_invalid", "This build can't be sent", { kind: "url", label: "Open", url: "https://appstoreconnect.apple.com/apps/123/testflight/ios" }],
    ["something_new", "App Store Connect refused it", { kind: "url", label: "Open", url: "https://appstoreconnect.apple.com/apps/123/distribution/ios/version/inflight" }],
  ])("%s", (kind, label, fix) => {
    const d = describeAppleIssue({ kind, detail: "" }, links);
    expect(d.label).toBe(label);
    expect(d.fix).toEqual(fix);
  });

  it("drops Open links without the app's links and keeps hints", () => {
    expect(describeAppleIssue({ kind: "review_contact", detail: "" }, null)).toEqual({
      label: "Add App Review contact details",
      hint: "Name, phone and email for Apple's reviewers, plus a demo account if the app needs one.",
    });
  });

  it("makes links only for app ids of 1 to 30 digits", () => {
    expect(appStoreConnectLinks(" 42 ")?.listing).toBe("https://appstoreconnect.apple.com/apps/42/appstore");
    expect(appStoreConnectLinks("4".repeat(31))).toBeNull();
    expect(appStoreConnectLinks("12a")).toBeNull();
    expect(links.build("b-1_2")).toBe("https://appstoreconnect.apple.com/apps/123/testflight/ios/b-1_2");
    expect(links.build("../x")).toBe(links.testFlight);
  });
});
