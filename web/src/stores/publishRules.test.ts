import { describe, expect, it } from "vitest";
import type { SyncRun } from "../backend/storeRecords";
import {
  classifyPublishFailure,
  defaultScreenshotMode,
  fileSlug,
  isImportedOnly,
  lastPublishedAt,
  publishPhaseLabel,
  tooFewScreenshots,
} from "./publishRules";

describe("publish rules", () => {
  it.each([
    ["App Store Connect: Can't delete screenshot set", "Apple", "Apple has locked this version", false],
    ["Apple could not process the asset", "Apple", "Apple could not process a screenshot", true],
    ["REMOTE_CHANGED: the listing moved", "Apple", "Apple changed while this was being sent", true],
    ["Someone changed the title", "Apple", "Apple changed while this was being sent", true],
    ["Google Play 403 at commit", "Google Play", "The key can't publish this app", false],
    ["Google Play 403 at commit", "Apple", "Apple refused the connection", false],
    ["Open Users and permissions", "Google Play", "The key has no access to this app", false],
    ["App Store Connect 401 NOT_AUTHORIZED", "Apple", "Apple refused the connection", false],
    ["Request timed out", "Apple", "Apple could not be reached", true],
    ["Network is down", "Google Play", "Google Play could not be reached", true],
    ["Something odd", "Apple", "Publishing did not finish", true],
  ])("%s (%s) → %s", (error, store, headline, recoverable) => {
    expect(classifyPublishFailure(error, store)).toMatchObject({ headline, recoverable });
  });

  it("advises in the store's words", () => {
    expect(classifyPublishFailure("boom", "Google Play").advice).toBe("Google Play rejected the change. Try again, your designs are safe.");
  });

  it.each([
    ["validating", "checking your changes"],
    ["deleting_existing", "replacing old screenshots"],
    ["committing", "finishing on Google Play"],
    ["apple_processing", "Apple is checking the build"],
    ["some_new_phase", "some new phase"],
    ["toString", "toString"],
  ])("phase %s reads %s", (phase, text) => expect(publishPhaseLabel(phase)).toBe(text));

  it.each([
    ["uploading", "updating store texts"],
    ["deleting_existing", "updating store texts"],
    ["updating_metadata", "updating App Store texts"],
    ["verifying", "checking the published result"],
  ])("in a texts-only publish, phase %s reads %s", (phase, text) => expect(publishPhaseLabel(phase, false)).toBe(text));

  it.each([
    ["  My App! ", "My-App"],
    ["Café_1 — beta", "Café_1-beta"],
    ["!!!", "screenshot"],
    ["", "screenshot"],
  ])("slug of %o is %s", (name, slug) => expect(fileSlug(name)).toBe(slug));

  it.each<[number, boolean, string]>([
    [0, false, "keep"],
    [3, true, "keep"],
    [3, false, "replace"],
  ])("%i designed, imported only %s → %s", (count, imported, mode) => expect(defaultScreenshotMode(count, imported)).toBe(mode));

  it.each([
    [[], false],
    [[{ revision: 0, documentId: "imported-1" }, { documentId: "imported-2" }], true],
    [[{ revision: 1, documentId: "imported-1" }], false],
    [[{ revision: 0, documentId: "art-1" }], false],
  ])("imported only %o → %s", (artboards, expected) => expect(isImportedOnly(artboards)).toBe(expected));

  it.each([
    [[{ label: "iPhone", count: 0, minScreenshots: 3 }, { label: "iPad", count: 1, minScreenshots: 3 }], "App Store needs at least 3 iPad screenshots. Design 2 more, or keep the current ones."],
    [[{ label: "iPhone", count: 3, minScreenshots: 3 }], null],
    [[{ label: "iPhone", count: 0, minScreenshots: 3 }], null],
  ])("too few in %o", (targets, text) => expect(tooFewScreenshots("App Store", targets)).toBe(text));

  it("finds the last publish per store among completed publish runs with a published summary", () => {
    const run = (updatedAt: number, fields: Partial<SyncRun>): SyncRun => ({
      _id: String(updatedAt),
      projectId: "p",
      kind: "publish",
      status: "completed",
      summary: "Texts and screenshots published",
      createdAt: 0,
      updatedAt,
      ...fields,
    });
    const runs = [
      run(100, {}),
      run(200, { summary: "App Store metadata and screenshots verified", provider: "apple" }),
      run(300, { summary: "Texts published" }),
      run(400, { status: "failed" }),
      run(500, { kind: "pull" }),
      run(600, { provider: "google_play", summary: "Google Play listing and images committed" }),
    ];
    expect(lastPublishedAt(runs, "apple")).toBe(200);
    expect(lastPublishedAt(runs, "google_play")).toBe(600);
    expect(lastPublishedAt([], "apple")).toBe(0);
  });
});
