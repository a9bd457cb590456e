import { describe, expect, it } from "vitest";
import type { PlayBundle, PlayRelease, PlayReleaseStatus } from "../native/types";
import {
  bundleMeta,
  bundleTitle,
  defaultBundle,
  defaultPlayTrack,
  nextRolloutStep,
  productionTopCode,
  releaseBadge,
  releaseDescription,
  shownRelease,
  waitingDraft,
} from "./releaseState";

const release = (status: string, versionCodes: number[], extra: Partial<PlayRelease> = {}): PlayRelease => ({ status, versionCodes, notesLocales: [], ...extra });
const bundle = (versionCode: number, tracks: string[] = [], name?: string): PlayBundle => ({ versionCode, tracks, ...(name ? { name } : {}) });

describe("Google Play release state", () => {
  it("shows a staged release first, then the live one, then a draft", () => {
    const draft = release("draft", [3]);
    const live = release("completed", [2]);
    const halted = release("halted", [4]);
    expect(shownRelease({ track: "production", releases: [draft, live, halted] })).toBe(halted);
    expect(shownRelease({ track: "production", releases: [draft, live] })).toBe(live);
    expect(shownRelease({ track: "production", releases: [draft] })).toBe(draft);
    expect(shownRelease({ track: "production", releases: [] })).toBeNull();
    expect(shownRelease(undefined)).toBeNull();
  });

  it("tells the draft that waits on a track beside the release it shows", () => {
    const draft = release("draft", [3]);
    expect(waitingDraft({ track: "internal", releases: [release("completed", [2]), draft] })).toBe(draft);
    expect(waitingDraft({ track: "internal", releases: [draft] })).toBeNull();
    expect(waitingDraft({ track: "internal", releases: [release("completed", [2])] })).toBeNull();
    expect(waitingDraft(undefined)).toBeNull();
  });

  it.each<[PlayRelease | null, string, string]>([
    [null, "Not used", "slate"],
    [release("inProgress", [1], { userFraction: 0.125 }), "13%", "blue"],
    [release("inProgress", [1], { userFraction: 0.005 }), "1%", "blue"],
    [release("inProgress", [1], { userFraction: 0.145 }), "15%", "blue"],
    [release("inProgress", [1]), "0%", "blue"],
    [release("halted", [1]), "Halted", "red"],
    [release("draft", [1]), "Draft", "slate"],
    [release("completed", [1]), "Live", "green"],
  ])("badge of %j", (r, label, tone) => {
    expect(releaseBadge(r)).toEqual({ label, tone });
  });

  it.each<[string | undefined, number, string]>([
    ["57 (1.4.0)", 57, "1.4.0 (57)"],
    [undefined, 57, "Version code 57"],
    ["(57)", 57, "Version code 57"],
    ["1.4.0", 57, "1.4.0 (57)"],
  ])("bundle title of %s and %i", (name, code, title) => {
    expect(bundleTitle(name, code)).toBe(title);
  });

  it("describes a release by its name and codes", () => {
    expect(releaseDescription(null)).toBe("");
    expect(releaseDescription(release("completed", [57], { name: "57 (1.4.0)" }))).toBe("1.4.0 (57)");
    expect(releaseDescription(release("completed", [57, 58], { name: "1.4.0" }))).toBe("1.4.0 (57, 58)");
    expect(releaseDescription(release("completed", [57, 58]))).toBe("57, 58");
  });

  it("offers the newest bundle above production's released code and describes the others", () => {
    const status: PlayReleaseStatus = {
      fetchedAt: 0,
      tracks: [{ track: "production", releases: [release("draft", [12]), release("completed", [10])] }, { track: "internal", releases: [release("completed", [11])] }],
      bundles: [bundle(12), bundle(11, ["internal"]), bundle(10, ["production"]), bundle(9)],
    };
    expect(productionTopCode(status)).toBe(10);
    expect(defaultBundle(status)?.versionCode).toBe(12);
    expect(defaultBundle({ ...status, bundles: [bundle(10), bundle(9)] })).toBeNull();
    expect(productionTopCode({ ...status, tracks: [] })).toBe(0);
    expect(status.bundles.map((b) => bundleMeta(b, 10))).toEqual(["Not released yet", "On Internal testing", "On Production", "Older than Production"]);
    expect(defaultPlayTrack(bundle(11, ["internal"]))).toBe("production");
    expect(defaultPlayTrack(bundle(12))).toBe("internal");
    expect(defaultPlayTrack(null)).toBe("internal");
  });

  it.each([
    [undefined, 1],
    [0.004, 1],
    [0.05, 10],
    [0.2, 50],
    [0.5, 100],
    [1, 100],
  ])("the rollout step after %s is %i", (fraction, step) => {
    expect(nextRolloutStep(release("inProgress", [1], fraction === undefined ? {} : { userFraction: fraction }))).toBe(step);
  });
});
