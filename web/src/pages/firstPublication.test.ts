import { describe, expect, it } from "vitest";
import { firstPublicationLine } from "./PublishDialog";

describe("the first publication's line", () => {
  it.each([
    [4, ["en-US", "de-DE", "fr-FR"], "4 sections · 3 languages"],
    [4, ["en-US"], "4 sections · 1 language"],
    [1, ["en-US", "en-US"], "1 section · 1 language"],
  ])("%i sections in %j read %s", (sections, languages, text) => expect(firstPublicationLine(sections, languages)).toBe(text));
});
