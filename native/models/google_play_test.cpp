/*
 * Checks the Play records and the release issue record by reading JSON text, writing it back and
 * comparing the bytes, then covers refusals and the two helpers that select from a publish input.
 * The round-trip cases pass a reader and two texts to one template, which finds the matching
 * writer by the type that was read. The helper tests build their structs directly, without JSON.
 */
#include <gtest/gtest.h>

#include "base/json.h"
#include "models/google_play.h"
#include "models/release_issue.h"

namespace talvoy::models {
namespace {

// Uses EXPECT because the ASSERT macros return without a value and so cannot stand in a function
// that returns one. After a failed parse the caller gets a null value and the failure is already
// recorded.
json::Json parse_ok(std::string_view text) {
    auto parsed = json::parse(text);
    EXPECT_TRUE(parsed.ok()) << text;
    return parsed.ok() ? *parsed : json::Json();
}

// Reads `text` with `reader`, writes it back and checks the bytes against `written`.
template <class Reader>
void expect_round_trip(Reader reader, std::string_view text, std::string_view written) {
    auto read = reader(parse_ok(text));
    // A failed ASSERT leaves only this helper, so the round trips that follow in the calling test
    // still run.
    ASSERT_TRUE(read.ok()) << read.error();
    const std::string once = json::compact(to_json(*read));
    EXPECT_EQ(once, written);
    // The second pass shows that the written form is stable: reading it gives an equal record, and
    // writing that gives the same bytes.
    auto again = reader(parse_ok(once));
    ASSERT_TRUE(again.ok()) << again.error();
    EXPECT_EQ(*again, *read);
    EXPECT_EQ(json::compact(to_json(*again)), once);
}

// The input and expected texts differ on purpose. Between them the cases cover shuffled keys, a
// missing key with a default, null optionals and unknown keys.
TEST(PlayRecords, WriteDefaultsAndLeaveOutAbsentOptionals) {
    expect_round_trip(read_play_listing_locale,
                      R"({"video":"","fullDescription":"F","shortDescription":"S","title":"T","locale":"en-US"})",
                      R"({"locale":"en-US","title":"T","shortDescription":"S","fullDescription":"F","video":"","releaseNotes":""})");
    expect_round_trip(read_play_remote_image,
                      R"({"id":"1","locale":"de-DE","imageType":"phoneScreenshots","sha256":null,"url":"u","order":2})",
                      R"({"id":"1","locale":"de-DE","imageType":"phoneScreenshots","url":"u","order":2})");
    // An order of 0 must still be written, as zero is a value and not an absence.
    expect_round_trip(read_play_remote_image,
                      R"({"order":0,"url":"u","sha256":"ab","imageType":"featureGraphic","locale":"de-DE","id":"1"})",
                      R"({"id":"1","locale":"de-DE","imageType":"featureGraphic","sha256":"ab","url":"u","order":0})");
    // width and height are not members of the record, so they are ignored on reading and gone from
    // the output.
    expect_round_trip(read_play_publish_artifact_input,
                      R"({"locale":"en-US","url":"https://s/x","fileName":"a.png","checksum":"","order":1,)"
                      R"("imageType":"phoneScreenshots","sourceHash":null,"width":1080,"height":1920})",
                      R"({"locale":"en-US","url":"https://s/x","fileName":"a.png","checksum":"","order":1,"imageType":"phoneScreenshots"})");
    // expiresAt is signed, so -5 survives the trip, and the missing keptImageSets comes back as
    // [].
    expect_round_trip(read_play_publish_plan,
                      R"({"id":"p","operations":[{"id":"o","kind":"image_replace","locale":"en-US","destructive":true,)"
                      R"("summary":"Replace the feature graphic"}],"warnings":[],"remoteFingerprint":"f","expiresAt":-5})",
                      R"({"id":"p","operations":[{"id":"o","kind":"image_replace","locale":"en-US","destructive":true,)"
                      R"("summary":"Replace the feature graphic"}],"warnings":[],"remoteFingerprint":"f","expiresAt":-5,"keptImageSets":[]})");
    expect_round_trip(read_play_pull_result,
                      R"({"packageName":"a.b","fingerprint":"f","pulledAt":7,"localizations":[{"listing":)"
                      R"({"locale":"en-US","title":"T","shortDescription":"","fullDescription":"","video":"","releaseNotes":"n"}}],"images":[]})",
                      R"({"packageName":"a.b","fingerprint":"f","pulledAt":7,"localizations":[{"listing":)"
                      R"({"locale":"en-US","title":"T","shortDescription":"","fullDescription":"","video":"","releaseNotes":"n"}}],"images":[]})");
    expect_round_trip(read_release_issue, R"({"detail":"","kind":"permission"})", R"({"kind":"permission","detail":""})");
}

// Looks for only part of each message, so the wording around the reason may change without
// breaking the test.
TEST(PlayRecords, RefusesWithTheReadersReason) {
    struct Case {
        const char* text;
        const char* reason;
    } cases[] = {
        {R"({"locale":"l","url":"u","fileName":"f","checksum":"","order":-1,"imageType":"t"})", "invalid value: integer `-1`"},
        {R"({"locale":"l","url":"u","fileName":"f","checksum":"","order":1.5,"imageType":"t"})", "invalid type: floating point"},
        {R"({"locale":"l","url":"u","fileName":"f","checksum":"","order":"1","imageType":"t"})", "invalid type: string"},
    };
    // The three texts differ only in order, which must be a whole number that is not negative.
    // Quoting the number does not help.
    for (const auto& c : cases) {
        auto read = read_play_publish_artifact_input(parse_ok(c.text));
        ASSERT_FALSE(read.ok()) << c.text;
        EXPECT_NE(read.error().find(c.reason), std::string::npos) << read.error();
    }
    // This pair separates a missing artifacts key, which is refused, from an empty array, which is
    // accepted. The locales array is empty in both, so it cannot be the cause.
    const auto without_artifacts = read_plan_play_publish_input(parse_ok(
        R"({"projectId":"p","credentialId":"c","packageName":"a.b","expectedRemoteFingerprint":"f","locales":[]})"));
    ASSERT_FALSE(without_artifacts.ok());
    EXPECT_NE(without_artifacts.error().find("missing field `artifacts`"), std::string::npos);
    const auto empty_artifacts = read_plan_play_publish_input(parse_ok(
        R"({"projectId":"p","credentialId":"c","packageName":"a.b","expectedRemoteFingerprint":"f","locales":[],"artifacts":[]})"));
    EXPECT_TRUE(empty_artifacts.ok()) << empty_artifacts.error();
    EXPECT_FALSE(read_test_play_connection_input(parse_ok(R"({"credentialId":"c"})")).ok());
}

PlayListingLocale listing(std::string locale, std::string notes) {
    // Filled by position: the four empty strings are title, the two descriptions and video. A
    // field added or moved in the struct would shift the notes into the wrong place.
    return PlayListingLocale{std::move(locale), "", "", "", "", std::move(notes)};
}

TEST(PlayRecords, NotePairsSkipBlankNotesAndKeepTheRestAsWritten) {
    PlanPlayPublishInput input;
    // The first notes have white space around real text and must come back with it. The second are
    // white space only and the third empty, so both drop out, leaving two pairs in listing order.
    input.locales = {listing("en-US", " Fixes \n"), listing("de-DE", " \n\t "), listing("fr-FR", ""),
                     listing("it-IT", "Nuovo")};
    const std::vector<std::pair<std::string, std::string>> expected = {{"en-US", " Fixes \n"}, {"it-IT", "Nuovo"}};
    EXPECT_EQ(release_note_pairs(input), expected);
}

TEST(PlayRecords, ArtifactsOfASetSortStablyByOrder) {
    PlanPlayPublishInput input;
    auto artifact = [](std::string locale, std::string type, std::uint64_t order, std::string name) {
        PlayPublishArtifactInput a;
        a.locale = std::move(locale);
        a.image_type = std::move(type);
        a.order = order;
        a.file_name = std::move(name);
        return a;
    };
    // Listed as b, a, c with orders 1, 0, 1, so sorting must move a to the front and keep b before
    // c. The other two have order 0 and would come near the front if the locale or the type were
    // not matched exactly.
    input.artifacts = {artifact("en-US", "phoneScreenshots", 1, "b"), artifact("en-US", "phoneScreenshots", 0, "a"),
                       artifact("en-us", "phoneScreenshots", 0, "other-locale"),
                       artifact("en-US", "phoneScreenshots", 1, "c"), artifact("en-US", "tvScreenshots", 0, "tv")};
    std::vector<std::string> names;
    for (const auto& a : artifacts_of_set(input, "en-US", "phoneScreenshots")) names.push_back(a.file_name);
    EXPECT_EQ(names, (std::vector<std::string>{"a", "b", "c"}));
}

}  // namespace
}  // namespace talvoy::models
