/*
 * Checks the listing rules by taking a listing that passes and altering the text under test. A
 * table covers the limits and their messages, and small variations of the same listing cover
 * equality, partial mixes, field differences and the attribute JSON. No fake server or fixture is
 * needed, since the rules depend on their arguments alone.
 */
#include "asc/listing_rules.h"

#include <gtest/gtest.h>

namespace talvoy::asc {
namespace {

using json::Json;

// The values are positional and all strings, so reordering the fields of ListingLocale would still
// compile but put them in other texts. The four left empty are the optional ones.
ListingLocale valid() {
    return {"en-US", "Tide", "", "A tide table app.", "", "tide,sea", "https://tide.example/help", "", ""};
}

// Counts units, not bytes: 4,000 of the four-byte emoji below make 16,000 bytes but 4,000 code
// points.
std::string repeat(std::string_view unit, int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out += unit;
    return out;
}

TEST(ListingRules, ValidateNamesTheFirstBrokenLimit) {
    struct Case {
        const char* what;
        // A member pointer lets one table aim each case at a different text.
        std::string ListingLocale::*field;
        std::string value;
        const char* error;  // "" passes
    };
    // The 30-letter name passes although it is wrapped in a space and U+3000, which shows that
    // wide blanks are trimmed too. The blank locale is the one error without the "en-US: " prefix,
    // because it fails before there is a locale to name.
    const Case cases[] = {
        {"blank locale", &ListingLocale::locale, " \t", "Locale is required"},
        {"one letter in blanks", &ListingLocale::name, "  T  ", "en-US: App name must contain 2 to 30 characters"},
        {"30 letters in blanks", &ListingLocale::name, " " + repeat("a", 30) + "\u3000", ""},
        {"31 letters", &ListingLocale::name, repeat("a", 31), "en-US: App name must contain 2 to 30 characters"},
        {"long subtitle", &ListingLocale::subtitle, repeat("s", 31), "en-US: Subtitle can contain at most 30 characters"},
        {"4000 emoji", &ListingLocale::description, repeat("\U0001F30A", 4000), ""},
        {"4001 code points", &ListingLocale::description, repeat("d", 4001),
         "en-US: Description must contain 10 to 4,000 characters"},
        {"long promo", &ListingLocale::promotional_text, repeat("p", 171),
         "en-US: Promotional text can contain at most 170 characters"},
        {"blank keywords", &ListingLocale::keywords, "   ", "en-US: Enter at least one keyword"},
        {"long keywords", &ListingLocale::keywords, repeat("k", 101), "en-US: Keywords can contain at most 100 characters"},
        {"ftp support", &ListingLocale::support_url, "ftp://tide.example",
         "en-US: Enter a valid Support URL starting with http:// or https://"},
        {"hostless support", &ListingLocale::support_url, "https://",
         "en-US: Enter a valid Support URL starting with http:// or https://"},
        {"empty support", &ListingLocale::support_url, "",
         "en-US: Enter a valid Support URL starting with http:// or https://"},
        {"http support in blanks", &ListingLocale::support_url, " http://tide.example ", ""},
        {"schemeless marketing", &ListingLocale::marketing_url, "tide.example",
         "en-US: Enter a valid Marketing URL starting with http:// or https://"},
        {"long whats new", &ListingLocale::whats_new, repeat("w", 4001),
         "en-US: What’s New can contain at most 4,000 characters"},
    };
    EXPECT_TRUE(validate_listing(valid()).ok());
    for (const auto& c : cases) {
        // Each case starts from a fresh copy, so a fault from an earlier case cannot produce the
        // message.
        ListingLocale listing = valid();
        listing.*c.field = c.value;
        const auto result = validate_listing(listing);
        // A pass becomes an empty string, so one comparison covers both outcomes and an unexpected
        // error shows its text.
        EXPECT_EQ(result.ok() ? std::string() : result.error(), c.error) << c.what;
    }
    // The short name is there to force an error, since the trimmed form of the locale shows only
    // in a message.
    ListingLocale padded = valid();
    padded.locale = " de-DE ";
    padded.name = "x";
    EXPECT_EQ(validate_listing(padded).error(), "de-DE: App name must contain 2 to 30 characters");
}

TEST(ListingRules, SameAndPartial) {
    const ListingLocale before = valid();
    ListingLocale planned = before;
    planned.name = "Tide Pro";
    planned.keywords = "tide";
    // Differs in the locale alone, which same_listing must notice although listing_field_diffs
    // ignores it.
    ListingLocale other_locale = before;
    other_locale.locale = "en-GB";
    EXPECT_TRUE(same_listing(before, valid()));
    EXPECT_FALSE(same_listing(before, other_locale));
    EXPECT_FALSE(same_listing(before, planned));

    // Takes the planned name but keeps the old keywords, as if one of two changes had been
    // applied.
    ListingLocale half = before;
    half.name = planned.name;
    EXPECT_TRUE(listing_is_partial(before, planned, half));
    // This subtitle is in neither version, and one such text is enough to make the answer false.
    half.subtitle = "Someone else";
    EXPECT_FALSE(listing_is_partial(before, planned, half));
}

TEST(ListingRules, DiffsAndVersionAttributes) {
    ListingLocale next = valid();
    next.whats_new = "Fixes";
    // Five of the eight texts are filled in. The empty subtitle, promotional text and marketing
    // URL equal the absent listing's empty texts and give no row.
    const auto fresh = listing_field_diffs(std::nullopt, next);
    std::vector<std::string> labels;
    for (const auto& d : fresh) labels.push_back(d.label);
    EXPECT_EQ(labels, (std::vector<std::string>{"name", "description", "keywords", "support URL", "What’s New"}));
    EXPECT_TRUE(listing_field_diffs(next, next).empty());
    ListingLocale moved = next;
    moved.locale = "de-DE";
    EXPECT_TRUE(listing_field_diffs(next, moved).empty());

    // The previous listing has a marketing URL and notes and this one has neither, so the URL must
    // go out as null and the notes as "". The equal texts must stay out.
    ListingLocale cleared = next;
    cleared.marketing_url = "";
    cleared.whats_new = "";
    ListingLocale previous = next;
    previous.marketing_url = "https://tide.example";
    EXPECT_EQ(json::compact(version_metadata_attributes(previous, cleared)),
              R"({"marketingUrl":null,"whatsNew":""})");
    // Without a previous listing the empty description and promotional text are still sent, but
    // the empty notes are dropped.
    ListingLocale empty_texts = cleared;
    empty_texts.description = "";
    EXPECT_EQ(json::compact(version_metadata_attributes(std::nullopt, empty_texts)),
              R"({"description":"","keywords":"tide,sea","promotionalText":"","marketingUrl":null,)"
              R"("supportUrl":"https://tide.example/help"})");
    EXPECT_TRUE(version_metadata_attributes(next, next).empty());
}

}  // namespace
}  // namespace talvoy::asc
