import { describe, expect, it } from "vitest";
import type { ListingLocale } from "../../native/types";
import { appStoreCopySchema, blankListing, isSavableDraft, listingIssues } from "./listingRules";
import { validListing } from "./storeTesting";

const valid = validListing("en-US", { whatsNew: "" });

describe("listing rules", () => {
  it("passes a valid listing", () => expect(listingIssues(valid)).toEqual([]));

  it.each<[Partial<ListingLocale>, string, string]>([
    [{ name: "x".repeat(31) }, "name", "App name can contain at most 30 characters"],
    [{ name: " a " }, "name", "App name must contain at least 2 characters"],
    [{ description: "abcdefghi     " }, "description", "Description must contain at least 10 characters"],
    [{ description: "x".repeat(4001) }, "description", "Description can contain at most 4,000 characters"],
    [{ subtitle: "x".repeat(31) }, "subtitle", "Subtitle can contain at most 30 characters"],
    [{ promotionalText: "x".repeat(171) }, "promotionalText", "Promotional text can contain at most 170 characters"],
    [{ keywords: "  " }, "keywords", "Enter at least one keyword"],
    [{ keywords: "x".repeat(101) }, "keywords", "Keywords can contain at most 100 characters"],
    [{ supportUrl: "" }, "supportUrl", "Support URL is required"],
    [{ supportUrl: "ftp://x" }, "supportUrl", "Enter a URL starting with http:// or https://"],
    [{ supportUrl: "https://a b" }, "supportUrl", "Enter a URL starting with http:// or https://"],
    [{ marketingUrl: "example.com" }, "marketingUrl", "Enter a valid HTTP or HTTPS URL"],
    [{ whatsNew: "x".repeat(4001) }, "whatsNew", "What’s New can contain at most 4,000 characters"],
    [{ locale: "" }, "locale", "Locale is required"],
  ])("%o fails %s with its message", (change, field, message) => {
    expect(listingIssues({ ...valid, ...change })).toEqual([{ field, message }]);
  });

  it("counts UTF-16 code units and accepts exactly 30", () => {
    expect(listingIssues({ ...valid, name: "x".repeat(30), supportUrl: "HTTPS://EXAMPLE.COM" })).toEqual([]);
    // 15 emoji are 30 code units; one more letter is 31.
    expect(listingIssues({ ...valid, name: "😀".repeat(15) })).toEqual([]);
    expect(listingIssues({ ...valid, name: "😀".repeat(15) + "a" })).toHaveLength(1);
  });

  it("lets a draft be saved below minimums but not above maximums or with a link of another scheme", () => {
    expect(isSavableDraft(blankListing("en-US", "P"))).toBe(true);
    expect(isSavableDraft({ ...valid, marketingUrl: "HTTP://x" })).toBe(true);
    expect(isSavableDraft({ ...valid, name: "x".repeat(31) })).toBe(false);
    // Saving does not trim: 30 letters and a trailing space are 31.
    expect(isSavableDraft({ ...valid, name: `${"x".repeat(30)} ` })).toBe(false);
    expect(isSavableDraft({ ...valid, supportUrl: "example.com" })).toBe(false);
    expect(isSavableDraft({ ...valid, keywords: "x".repeat(101) })).toBe(false);
  });

  it("makes a blank listing named after the project, cut to 30", () => {
    expect(blankListing("de-DE", "A".repeat(40))).toEqual({ ...blankListing("de-DE", ""), name: "A".repeat(30) });
  });

  it("takes AI texts only within Apple's limits", () => {
    const copy = { ...valid, screenshotHeadlines: ["Find dark skies"] };
    expect(appStoreCopySchema.safeParse(copy).success).toBe(true);
    expect(appStoreCopySchema.safeParse({ ...copy, screenshotHeadlines: [] }).success).toBe(false);
    expect(appStoreCopySchema.safeParse({ ...copy, name: "x".repeat(31) }).success).toBe(false);
  });
});
