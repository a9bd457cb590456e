/*
 * Checks the release rules directly on JSON literals, without a server. Most tests are tables
 * whose rows hold an input and the expected result, with a failure represented by its message in
 * the same column as a success. Results are compared as compact JSON text, so the order of members
 * and the absence of optional ones are checked along with the values.
 */
#include <gtest/gtest.h>

#include "play_release/rules.h"

namespace talvoy::play_release {
namespace {

using Json = json::Json;

// Dereferences the parse result without a check, so the literals passed in must be valid JSON.
Json parse(std::string_view text) { return *json::parse(text); }

TEST(PlayReleaseRules, VersionCodesAndTracks) {
    // The rows mark the edges of what reads as a code: a leading sign is accepted, while a leading
    // space, a lone sign, a decimal point and a floating-point 42.0 are not. INT64_MAX is the last
    // value that reads, and one more fails both as a string and as an unsigned number.
    struct Case {
        Json value;
        std::optional<std::int64_t> code;
    } cases[] = {
        {Json(42), 42}, {Json("+42"), 42}, {Json("-7"), -7}, {Json(" 42"), std::nullopt}, {Json(""), std::nullopt},
        {Json("+"), std::nullopt}, {Json(42.0), std::nullopt}, {Json("4.2"), std::nullopt},
        {Json("9223372036854775807"), INT64_MAX}, {Json("9223372036854775808"), std::nullopt},
        {Json(std::uint64_t{9223372036854775808u}), std::nullopt}, {Json(true), std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(version_code(c.value), c.code) << json::compact(c.value);
    for (const char* track : {"production", "beta", "alpha", "internal"}) EXPECT_EQ(*require_track(track), track);
    // Names are matched with their case, and the empty string is no track.
    for (const char* track : {"Production", "qa", ""}) EXPECT_EQ(require_track(track).error(), "Invalid track");
}

// One large reply exercises sorting, unreadable values, missing members and the link between
// bundles and tracks together.
TEST(PlayReleaseRules, SummarizeOrdersTracksAndListsBundles) {
    // The tracks arrive out of order, and the unknown "qa" and "zz" must end up last in the order
    // given here. The production codes mix strings and numbers with an unreadable "x", and 42
    // appears in two production releases and in internal.
    const Json tracks = parse(R"({"tracks":[
        {"track":"internal","releases":[{"name":"i","versionCodes":["42"],"status":"completed"}]},
        {"track":"qa","releases":[]},
        {"track":"production","releases":[{"name":"1.4","versionCodes":["12","x",13,42],"status":"inProgress",
            "userFraction":0.05,"releaseNotes":[{"language":"en-US"},{"text":"no language"}]},
            {"versionCodes":[42],"status":"completed"}]},
        {"track":"alpha"},{"track":"beta","releases":[{"versionCodes":["15"]}]},{"track":"zz"}]})");
    // 12 appears twice, once too often, and 3.5 and "x" do not read, so 42, 15, 12 and 7 remain.
    const Json bundles = parse(R"({"bundles":[{"versionCode":12},{"versionCode":"15"},{"versionCode":12},
        {"versionCode":3.5},{"versionCode":"x"},{"versionCode":42},{"versionCode":7}]})");
    // Bundle 42 lists production once despite its two releases there and takes the name "1.4",
    // because production comes before internal. Bundle 15 has no name since its release has none,
    // and 7 is in no track. A note without a language still counts, as an empty locale.
    EXPECT_EQ(json::compact(to_json(summarize(tracks, bundles, 5000))),
              R"({"tracks":[)"
              R"({"track":"production","releases":[{"name":"1.4","versionCodes":[12,13,42],"status":"inProgress",)"
              R"("userFraction":0.05,"notesLocales":["en-US",""]},{"versionCodes":[42],"status":"completed","notesLocales":[]}]},)"
              R"({"track":"beta","releases":[{"versionCodes":[15],"status":"","notesLocales":[]}]},)"
              R"({"track":"alpha","releases":[]},)"
              R"({"track":"internal","releases":[{"name":"i","versionCodes":[42],"status":"completed","notesLocales":[]}]},)"
              R"({"track":"qa","releases":[]},{"track":"zz","releases":[]}],)"
              R"("bundles":[{"versionCode":42,"name":"1.4","tracks":["production","internal"]},)"
              R"({"versionCode":15,"tracks":["beta"]},{"versionCode":12,"name":"1.4","tracks":["production"]},)"
              R"({"versionCode":7,"tracks":[]}],"fetchedAt":5000})");
    // Replies without their arrays give empty lists, not a failure.
    EXPECT_EQ(json::compact(to_json(summarize(Json::object(), Json::object(), 0))),
              R"({"tracks":[],"bundles":[],"fetchedAt":0})");
}

// Covers how percentage, draft flag and track together decide the status of a new release, and
// which combinations are refused.
TEST(PlayReleaseRules, NewReleases) {
    // Out of language order and with a blank entry; the expected releases hold de-DE, then fr-FR,
    // and no en-US.
    const NotePairs notes = {{"fr-FR", "Nouveau"}, {"de-DE", "Neu"}, {"en-US", "  "}};
    struct Case {
        std::int64_t code;
        const char* track;
        // An absent percentage and 100 must give the same completed release. The draft row with 20
        // has no userFraction, and beta with 50 is refused with or without the draft flag.
        std::optional<std::uint8_t> percent;
        bool draft;
        std::string result;  // the release, or the failure
    } cases[] = {
        {57, "production", 5, false, R"({"versionCodes":["57"],"status":"inProgress","userFraction":0.05,"releaseNotes":[{"language":"de-DE","text":"Neu"},{"language":"fr-FR","text":"Nouveau"}]})"},
        {57, "beta", std::nullopt, false, R"({"versionCodes":["57"],"status":"completed","releaseNotes":[{"language":"de-DE","text":"Neu"},{"language":"fr-FR","text":"Nouveau"}]})"},
        {57, "beta", 100, false, R"({"versionCodes":["57"],"status":"completed","releaseNotes":[{"language":"de-DE","text":"Neu"},{"language":"fr-FR","text":"Nouveau"}]})"},
        {57, "production", 20, true, R"({"versionCodes":["57"],"status":"draft","releaseNotes":[{"language":"de-DE","text":"Neu"},{"language":"fr-FR","text":"Nouveau"}]})"},
        {57, "beta", 50, false, "Only production can roll out in stages"},
        {57, "beta", 50, true, "Only production can roll out in stages"},
        {57, "production", 0, false, "Rollout must be between 1 and 100%"},
        {57, "production", 101, false, "Rollout must be between 1 and 100%"},
        {0, "production", std::nullopt, false, "Invalid version code"},
        {-3, "production", std::nullopt, false, "Invalid version code"},
    };
    for (const auto& c : cases) {
        const auto built = track_release(c.code, c.track, c.percent, c.draft, notes);
        // Success and failure end up in one string, so a row expecting a message also fails if a
        // release is built.
        EXPECT_EQ(built ? json::compact(*built) : built.error(), c.result) << c.track;
    }
    // Without notes the member is still written, as an empty array.
    EXPECT_EQ(json::compact(*track_release(9, "alpha", std::nullopt, false, {})),
              R"({"versionCodes":["9"],"status":"completed","releaseNotes":[]})");
}

// Covers the four actions on a running and on a halted rollout, then the refusals.
TEST(PlayReleaseRules, RolloutActions) {
    // Has a release before and after the staged one, to show that "halt" keeps all three in place
    // while "complete" drops 10 and keeps the draft 12. The extra "name" shows that members the
    // rules do not touch survive.
    const Json production = parse(R"({"track":"production","releases":[
        {"versionCodes":["10"],"status":"completed"},
        {"versionCodes":["11"],"status":"inProgress","userFraction":0.2,"name":"keep"},
        {"versionCodes":["12"],"status":"draft"}]})");
    // A halted release counts as staged too, so it can be resumed or given a new percentage, which
    // also sets it running again.
    const Json halted = parse(R"({"releases":[{"versionCodes":["11"],"status":"halted","userFraction":0.2}]})");
    const Json done = parse(R"({"releases":[{"versionCodes":["10"],"status":"completed"}]})");
    struct Case {
        // A reference, bound in the last row to a temporary. That temporary lives as long as the
        // array because Case is an aggregate initialised with braces; a constructor taking the
        // reference would end that.
        const Json& track;
        const char* action;
        std::optional<std::uint8_t> percent;
        std::string result;
    } cases[] = {
        {production, "complete", std::nullopt,
         R"([{"versionCodes":["11"],"status":"completed","name":"keep"},{"versionCodes":["12"],"status":"draft"}])"},
        {production, "halt", std::nullopt,
         R"([{"versionCodes":["10"],"status":"completed"},{"versionCodes":["11"],"status":"halted","userFraction":0.2,"name":"keep"},{"versionCodes":["12"],"status":"draft"}])"},
        {halted, "percent", 50, R"([{"versionCodes":["11"],"status":"inProgress","userFraction":0.5}])"},
        {halted, "resume", std::nullopt, R"([{"versionCodes":["11"],"status":"inProgress","userFraction":0.2}])"},
        {halted, "percent", 100, "Rollout must be between 1 and 99%"},
        {halted, "percent", 0, "Rollout must be between 1 and 99%"},
        {halted, "percent", std::nullopt, "Choose a rollout percentage"},
        {halted, "Percent", 20, "Invalid rollout action"},
        {done, "halt", std::nullopt, "There is no staged rollout to change"},
        {done, "nonsense", std::nullopt, "There is no staged rollout to change"},
        {Json::object(), "halt", std::nullopt, "There is no staged rollout to change"},
    };
    for (const auto& c : cases) {
        // "nonsense" on a track without a staged release reports the missing rollout, since that
        // check comes first; "Percent" on a halted one reaches the action check and fails on its
        // capital letter.
        const auto rewritten = rollout_releases(c.track, c.action, c.percent);
        EXPECT_EQ(rewritten ? json::compact(*rewritten) : rewritten.error(), c.result) << c.action;
    }
}

TEST(PlayReleaseRules, ExistingNotesFollowTrackOrder) {
    // Code 20 is in three tracks. Production ranks first but has empty notes, so the search moves
    // on to beta, which wins over internal although internal comes first in the reply.
    const Json tracks = parse(R"({"tracks":[
        {"track":"internal","releases":[{"versionCodes":["20"],"releaseNotes":[{"language":"it-IT","text":"i"}]}]},
        {"track":"beta","releases":[{"versionCodes":[20],"releaseNotes":[{"language":"de-DE","text":"b"},{"text":" "}]}]},
        {"track":"production","releases":[{"versionCodes":["20"],"releaseNotes":[]}]}]})");
    // A note without a language is kept with an empty one, and blank text is not filtered at this
    // stage.
    EXPECT_EQ(existing_notes(tracks, 20), (NotePairs{{"de-DE", "b"}, {"", " "}}));
    EXPECT_TRUE(existing_notes(tracks, 21).empty());
}

// Pins both the phrases that are recognised and which of them wins when a text contains several.
TEST(PlayReleaseRules, RefusalsAreClassified) {
    // Two rows match more than one rule. The text with changesNotSentForReview also says a version
    // code has already been used, yet is managed_publishing; the 403 about a lower version code is
    // version_code, not permission. "Version code 3 is odd" lacks a second key word and stays
    // "other".
    struct Case {
        std::string text;
        const char* kind;
    } cases[] = {
        {"Google Play 400: Only releases with status draft may be created on draft app.", "draft_app"},
        {"Google Play 400: Use changesNotSentForReview; Version code 5 has already been used.", "managed_publishing"},
        {"Google Play 400: This app uses MANAGED PUBLISHING", "managed_publishing"},
        {"Google Play 403: Version code 3 is lower than the current one", "version_code"},
        {"Google Play 400: version code 3 is shadowed", "version_code"},
        {"Google Play 400: Version code 3 is odd", "other"},
        {"Google Play 400: Your app targets API LEVEL 30; Target 34 or higher", "target_sdk"},
        {"Google Play 400: targetSdkVersion too low", "target_sdk"},
        {"Google Play 404: bundle 7 is not uploaded", "bundle_missing"},
        {"Google Play 403: grant this service account access", "permission"},
        // Full Unicode lower-casing: the Kelvin sign lowers to "k".
        {"Google Play 400: TARGETSD\u212A too low", "target_sdk"},
    };
    for (const auto& c : cases) {
        const auto issue = classify_play_error(c.text);
        EXPECT_EQ(issue.kind, c.kind) << c.text;
        // The detail must keep its original case, although the matching works on a lower-cased
        // copy.
        EXPECT_EQ(issue.detail, c.text);
    }
    // A character that lower-cases to a longer sequence keeps the tests working on the rest.
    EXPECT_EQ(classify_play_error("\u0130\u0130 ONLY RELEASES WITH STATUS DRAFT MAY BE CREATED ON DRAFT APP").kind,
              "draft_app");
}

}  // namespace
}  // namespace talvoy::play_release
