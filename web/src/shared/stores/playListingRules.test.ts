import { describe, expect, it } from "vitest";
import type { PlayListingLocale, PlayListingRow } from "../../backend/storeRecords";
import {
  fieldMessage,
  generatedPlayCopy,
  isSavablePlayDraft,
  newPlayListing,
  playGuidance,
  playListingIssues,
  playLocaleStatus,
  publishedChanges,
  publishedPlayListing,
  withAddedLocale,
} from "./playListingRules";

const listing = (changes: Partial<PlayListingLocale> = {}): PlayListingLocale => ({
  locale: "en-US",
  title: "Trail Notes",
  shortDescription: "Notes for the trail",
  fullDescription: "Write down every trail you walk.",
  video: "",
  releaseNotes: "",
  ...changes,
});

const row = (changes: Partial<PlayListingRow> = {}): PlayListingRow => ({
  _id: "r1",
  projectId: "p1",
  locale: "en-US",
  draft: listing(),
  revision: 1,
  conflictFields: [],
  ...changes,
});

describe("the texts a publish sends", () => {
  const pulled = listing({ fullDescription: "Write down every trail you walk.\n", releaseNotes: " Faster maps " });
  it.each<[string, Partial<PlayListingLocale>, PlayListingLocale | undefined, string[]]>([
    ["the pulled texts, a line break and spaces around them included", pulled, pulled, []],
    ["the pulled texts as the editor trimmed them", { releaseNotes: "Faster maps" }, pulled, []],
    ["a changed title", { ...pulled, title: "Trail Notes Pro" }, pulled, ["title"]],
    ["spaces typed around a new title", { ...pulled, title: "  Trail Notes Pro " }, pulled, ["title"]],
    ["a language Google Play does not have", {}, undefined, ["title", "shortDescription", "fullDescription"]],
  ])("%s", (_, changes, remote, changed) => {
    expect(publishedChanges(listing(changes), remote)).toEqual(changed);
  });

  it("sends an unchanged text as Google Play holds it and a changed one trimmed", () => {
    expect(publishedPlayListing(listing({ title: " Trail Notes Pro ", releaseNotes: "Faster maps" }), pulled)).toEqual({ ...pulled, title: "Trail Notes Pro" });
    expect(publishedPlayListing(listing({ title: " Trail Notes " }))).toEqual(listing());
  });
});

describe("field checks", () => {
  it.each<[string, Partial<PlayListingLocale>, string[]]>([
    ["a valid listing", {}, []],
    ["one letter padded with spaces", { title: " a " }, ["Title must contain at least 2 characters"]],
    ["a 31-unit title", { title: "x".repeat(31) }, ["Title can contain at most 30 characters"]],
    ["emoji counted in UTF-16 units", { title: "😀".repeat(16) }, ["Title can contain at most 30 characters"]],
    ["a 30-unit title with trailing spaces", { title: `${"x".repeat(30)}   ` }, []],
    ["an empty short description", { shortDescription: "  " }, ["Short description is required"]],
    ["an 80-unit short description", { shortDescription: "s".repeat(80) }, []],
    ["an 81-unit short description", { shortDescription: "s".repeat(81) }, ["Short description can contain at most 80 characters"]],
    ["a short full description", { fullDescription: "too short" }, ["Full description must contain at least 10 characters"]],
    ["a long full description", { fullDescription: "y".repeat(4001) }, ["Full description can contain at most 4,000 characters"]],
    ["long release notes", { releaseNotes: "z".repeat(501) }, ["Release notes can contain at most 500 characters"]],
    ["a short YouTube link", { video: "https://youtu.be/abcdefghi_-" }, []],
    ["a watch link on the mobile host", { video: "HTTP://m.youtube.com/watch?v=abcdefghijk&t=3" }, []],
    ["a 10-character identifier", { video: "https://youtu.be/abcdefghij" }, ["Enter a YouTube video URL"]],
    ["another video host", { video: "https://vimeo.com/watch?v=abcdefghijk" }, ["Enter a YouTube video URL"]],
    ["another scheme", { video: "ftp://youtu.be/abcdefghijk" }, ["Enter a valid HTTP or HTTPS URL", "Enter a YouTube video URL"]],
    ["white space inside a link", { video: "https://youtu.be/abc defghijk" }, ["Enter a valid HTTP or HTTPS URL", "Enter a YouTube video URL"]],
  ])("%s", (_name, changes, messages) => {
    expect(playListingIssues(listing(changes)).map((i) => i.message)).toEqual(messages);
  });

  it("shows the last message reported for a field", () => {
    const issues = playListingIssues(listing({ video: "ftp://x" }));
    expect(fieldMessage(issues, "video")).toBe("Enter a YouTube video URL");
    expect(fieldMessage(issues, "title")).toBeUndefined();
  });
});

describe("save check", () => {
  it.each<[Partial<PlayListingLocale>, boolean]>([
    [{}, true],
    [{ title: "" }, true],
    [{ title: "x".repeat(31) }, false],
    [{ title: `${"x".repeat(30)} ` }, false],
    [{ shortDescription: "s".repeat(80) }, true],
    [{ shortDescription: "s".repeat(81) }, false],
    [{ releaseNotes: "n".repeat(501) }, false],
    [{ video: "HTTPS://anything" }, true],
    [{ video: "www.youtube.com/watch?v=abcdefghijk" }, false],
  ])("%j → %s", (changes, savable) => {
    expect(isSavablePlayDraft(listing(changes))).toBe(savable);
  });
});

it("a new listing takes the project name cut to 30 units", () => {
  expect(newPlayListing("de-DE", "A very long project name that goes on")).toEqual({
    locale: "de-DE",
    title: "A very long project name that ",
    shortDescription: "",
    fullDescription: "",
    video: "",
    releaseNotes: "",
  });
});

it("adding a language keeps the project's list in App Store codes where it can", () => {
  expect(withAddedLocale(["en-US", "he"], "iw-IL")).toEqual(["en-US", "he"]);
  expect(withAddedLocale(["en-US"], "iw-IL")).toEqual(["en-US", "he"]);
  expect(withAddedLocale(["en-US"], "es-419")).toEqual(["en-US", "es-MX"]);
  expect(withAddedLocale(["en-US"], "qq-XX")).toEqual(["en-US", "qq-XX"]);
});

it("language status takes the first condition that holds", () => {
  const bad = listing({ title: "" });
  expect(playLocaleStatus(row({ conflictFields: ["title"] }), bad, true).label).toBe("Conflict");
  expect(playLocaleStatus(row(), bad, true).label).toBe("Needs fixing");
  expect(playLocaleStatus(row(), listing(), true)).toEqual({ label: "Saving", tone: "amber" });
  expect(playLocaleStatus(undefined, listing(), false)).toEqual({ label: "Saved", tone: "green" });
});

describe("guidance", () => {
  const pulled = row({ remoteFingerprint: "f" });
  it.each<[string, Parameters<typeof playGuidance>[0], string | null]>([
    ["rows loading", { rows: undefined, credentialSelected: false, failing: [], active: "en-US" }, null],
    ["no credential", { rows: [pulled], credentialSelected: false, failing: ["en-US"], active: "en-US" }, "Next: connect this project to Google Play."],
    ["never pulled", { rows: [row()], credentialSelected: true, failing: [], active: "en-US" }, "Next: click Refresh to load the listing from Google Play."],
    ["conflicts", { rows: [row({ remoteFingerprint: "f", conflictFields: ["title"] })], credentialSelected: true, failing: ["en-US"], active: "en-US" }, "Resolve the conflicts below before publishing."],
    ["active failing", { rows: [pulled], credentialSelected: true, failing: ["de-DE", "en-US"], active: "en-US" }, "Next: fix the red fields below."],
    ["others failing", { rows: [pulled], credentialSelected: true, failing: ["de-DE", "iw-IL"], active: "en-US" }, "German, Hebrew will be left out until their red fields are filled in."],
    ["all well", { rows: [pulled], credentialSelected: true, failing: [], active: "en-US" }, null],
  ])("%s", (_name, args, text) => {
    expect(playGuidance(args)).toBe(text);
  });
});

it("generated texts must be within Google Play's limits", () => {
  const good = { locale: "en", title: "Trail Notes", shortDescription: "Notes", fullDescription: "A long enough text.", screenshotHeadlines: ["Walk", "Write"] };
  expect(generatedPlayCopy(good)).toEqual({ title: "Trail Notes", shortDescription: "Notes", fullDescription: "A long enough text." });
  for (const bad of [{ title: "x".repeat(31) }, { shortDescription: "s" }, { screenshotHeadlines: [] }, { screenshotHeadlines: ["ok", "x"] }, { locale: "e" }]) {
    expect(generatedPlayCopy({ ...good, ...bad })).toBeNull();
  }
  expect(generatedPlayCopy(null)).toBeNull();
});
