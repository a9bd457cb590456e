import { describe, expect, it } from "vitest";
import { collationLocales, localeCollator } from "./collation";

describe("interface collation", () => {
  it.each([
    { languages: ["en-US-u-va-posix"], locales: ["en"] },
    { languages: ["C"], locales: ["en"] },
    { languages: ["POSIX"], locales: ["en"] },
    { languages: ["c.UTF-8"], locales: ["en"] },
    { languages: ["en-US-POSIX", "de-DE"], locales: ["de-DE", "en"] },
    { languages: [], locales: ["en"] },
    { languages: ["fr-FR", "en"], locales: ["fr-FR", "en"] },
    { languages: ["sv", "not a tag"], locales: ["sv", "en"] },
  ])("$languages gives $locales", ({ languages, locales }) => {
    expect(collationLocales(languages)).toEqual(locales);
  });

  it("sorts case- and accent-insensitively where the default would be a POSIX collation", () => {
    const names = ["émile", "Zoe", "adam"];
    const posix = localeCollator({ sensitivity: "base" }, ["en-US-u-va-posix"]);
    expect([...names].sort(posix.compare)).toEqual(["adam", "émile", "Zoe"]);
    expect(posix.compare("Émile", "emile")).toBe(0);
  });

  it("keeps the order of the user's language", () => {
    const swedish = localeCollator({ sensitivity: "base" }, ["sv-SE"]);
    expect(["ö", "z", "a"].sort(swedish.compare)).toEqual(["a", "z", "ö"]);
    expect(["ö", "z", "a"].sort(localeCollator({ sensitivity: "base" }, ["de"]).compare)).toEqual(["a", "ö", "z"]);
  });
});
