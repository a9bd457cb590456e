/*
 * Pins down the listing limits, the field differences and two image helpers on texts held in
 * memory, without any store call. The limit checks run from a table: each case edits a fresh copy
 * of one valid listing and names the first message it should produce. The other tests compare
 * exact results, so the order of the differences counts as well.
 */
#include <gtest/gtest.h>

#include <functional>

#include "google_play/images.h"
#include "google_play/listing.h"

namespace talvoy::google_play {
namespace {

// Passes every limit as it stands, with empty video and release notes, so a case's message can
// come only from its own edit.
models::PlayListingLocale valid() {
    return {"en-US", "Example", "Short", "A full description.", "", ""};
}

TEST(PlayListingCheck, FirstBrokenLimitWins) {
    std::string thirty_e_acute;
    // Each é is two bytes in UTF-8, so 30 of them take 60 bytes yet must pass as 30 characters;
    // one more letter makes 31 and must fail.
    for (int i = 0; i < 30; ++i) thirty_e_acute += "\xC3\xA9";
    struct Case {
        std::function<void(models::PlayListingLocale&)> edit;
        std::string message;  // "" when valid
    } cases[] = {
        {[](auto&) {}, ""},
        {[&](auto& l) { l.title = thirty_e_acute; }, ""},
        {[&](auto& l) { l.title = thirty_e_acute + "e"; }, "en-US: Title must contain 2 to 30 characters"},
        {[](auto& l) { l.title = "  a  "; }, "en-US: Title must contain 2 to 30 characters"},
        {[](auto& l) { l.title = "  ab  "; }, ""},
        {[](auto& l) { l.locale = "   "; l.title = ""; }, "Locale is required"},
        {[](auto& l) { l.locale = " de-DE "; l.title = ""; l.video = "nope"; }, "de-DE: Title must contain 2 to 30 characters"},
        {[](auto& l) { l.short_description = " "; }, "en-US: Short description must contain 1 to 80 characters"},
        {[](auto& l) { l.full_description = std::string(4000, 'x'); }, ""},
        {[](auto& l) { l.full_description = std::string(4001, 'x'); }, "en-US: Full description must contain 10 to 4,000 characters"},
        {[](auto& l) { l.release_notes = std::string(500, 'x'); }, ""},
        {[](auto& l) { l.release_notes = std::string(501, 'x'); }, "en-US: Release notes can contain at most 500 characters"},
        {[](auto& l) { l.video = "   "; }, ""},
        {[](auto& l) { l.video = "HTTPS://youtu.be/x"; }, ""},
        {[](auto& l) { l.video = "http://www.youtube.com/watch?v=1"; }, ""},
        {[](auto& l) { l.video = "ftp://youtu.be/x"; }, "en-US: Enter a valid video URL starting with http:// or https://"},
        {[](auto& l) { l.video = "youtu.be/x"; }, "en-US: Enter a valid video URL starting with http:// or https://"},
        {[](auto& l) { l.video = "https://"; }, "en-US: Enter a valid video URL starting with http:// or https://"},
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        auto listing = valid();
        cases[i].edit(listing);
        const auto checked = validate_play_listing(listing);
        EXPECT_EQ(checked.ok() ? "" : checked.error(), cases[i].message) << "case " << i;
    }
}

TEST(PlayListingDiffs, FieldsInOrderByteForByte) {
    models::PlayListingLocale remote{"en-US", "Example", "Short", "Full text.", "", "Notes"};
    models::PlayListingLocale local = remote;
    // The trailing space must show up as a difference, although the limit check trims texts before
    // counting.
    local.title = "Example ";
    local.release_notes = "New notes";
    EXPECT_EQ(play_field_diffs(remote, local),
              (std::vector<FieldDiff>{{"title", "Example", "Example "}, {"releaseNotes", "Notes", "New notes"}}));
    // Short description, video and release notes are empty here and count as empty on the missing
    // remote side, so only two differences remain.
    models::PlayListingLocale fresh{"fr-FR", "Exemple", "", "Texte complet", "", ""};
    EXPECT_EQ(play_field_diffs(std::nullopt, fresh),
              (std::vector<FieldDiff>{{"title", "", "Exemple"}, {"fullDescription", "", "Texte complet"}}));
}

TEST(PlayImages, TypesAndFullResolutionAddresses) {
    for (const char* type : {"phoneScreenshots", "sevenInchScreenshots", "tenInchScreenshots", "wearScreenshots", "tvScreenshots"})
        EXPECT_TRUE(is_screenshot_type(type)) << type;
    // The match is exact: a capital P or an empty type is refused, and so is the feature graphic,
    // which is not a screenshot.
    for (const char* type : {"featureGraphic", "icon", "tvBanner", "PhoneScreenshots", ""})
        EXPECT_FALSE(is_screenshot_type(type)) << type;
    EXPECT_EQ(full_resolution_url("https://play-lh.googleusercontent.com/abc"), "https://play-lh.googleusercontent.com/abc=s0");
    // An address that already ends in a size, or that is on another host, comes back unchanged.
    EXPECT_EQ(full_resolution_url("https://play-lh.googleusercontent.com/abc=w526"), "https://play-lh.googleusercontent.com/abc=w526");
    EXPECT_EQ(full_resolution_url("https://example.com/abc"), "https://example.com/abc");
}

}  // namespace
}  // namespace talvoy::google_play
