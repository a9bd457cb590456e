/*
 * Checks the note rules on small tracks replies built in memory, with no client or server. Three
 * helpers nest release, track and reply; a table then feeds each document to both pickers, so that
 * a single case shows where they agree and where they part. Merges are compared mostly as compact
 * JSON text, which also pins the order of members and notes.
 */
#include <gtest/gtest.h>

#include "google_play/release_notes.h"

namespace talvoy::google_play {
namespace {

using Json = json::Json;

// Takes the codes as raw JSON, so a case can pass numbers or unreadable strings. releaseNotes is
// written even without notes, as an empty array.
Json release(Json codes, std::vector<std::pair<std::string, std::string>> notes = {}) {
    Json out = {{"name", "r"}, {"versionCodes", std::move(codes)}};
    Json list = Json::array();
    for (auto& [language, text] : notes) list.push_back({{"language", language}, {"text", text}});
    out["releaseNotes"] = list;
    return out;
}
// The name is raw JSON too, which lets a case use 5 for a track without a string name.
Json track(Json name, std::vector<Json> releases) { return {{"track", std::move(name)}, {"releases", Json(releases)}}; }
Json tracks(std::vector<Json> list) { return {{"tracks", Json(list)}}; }

TEST(PlayReleaseNotes, PickAndTargetFollowTheScore) {
    // Picked text and target can come from different releases. With code "-1" and a note on
    // internal against a beta release with neither, the scores are (-1, -3) and (0, -1): beta is
    // the target, while internal still supplies the only note.
    struct Case {
        const char* what;
        Json document;
        std::string picked_en;  // "" when none
        // Track name and index of the release within that track; nullopt when the document holds
        // no release.
        std::optional<std::pair<std::string, std::size_t>> target;
    } cases[] = {
        {"higher code wins over the track",
         tracks({track("production", {release({"100"}, {{"en-US", "prod"}})}),
                 track("beta", {release({"101"}, {{"en-US", "beta"}})})}),
         "beta", std::pair{"beta", 0}},
        {"equal codes: production first",
         tracks({track("beta", {release({"100"}, {{"en-US", "beta"}})}),
                 track("production", {release({"100"}, {{"en-US", "prod"}})})}),
         "prod", std::pair{"production", 0}},
        {"ties: the later note, the earlier release",
         tracks({track("internal", {release({"5"}, {{"en-US", "one"}}), release({"5"}, {{"en-US", "two"}})})}),
         "two", std::pair{"internal", 0}},
        {"numbers are no codes",
         tracks({track("production", {release({100}, {{"en-US", "number"}})}),
                 track("custom", {release({"1"}, {{"en-US", "string"}})})}),
         "string", std::pair{"custom", 0}},
        {"codes that do not read",
         tracks({track("alpha", {release({" 7", "", "+", "99999999999999999999"}, {{"en-US", "a"}})}),
                 track("internal", {release({"+3"}, {{"en-US", "i"}})})}),
         "i", std::pair{"internal", 0}},
        // Exact comparison: the largest codes neither overflow nor tie.
        {"largest codes",
         tracks({track("production", {release({"9223372036854775806"}, {{"en-US", "lower"}})}),
                 track("internal", {release({"9223372036854775807"}, {{"en-US", "top"}})})}),
         "top", std::pair{"internal", 0}},
        {"negative codes rank below no code",
         tracks({track("internal", {release({"-1"}, {{"en-US", "neg"}})}), track("beta", {release(Json::array())})}),
         "neg", std::pair{"beta", 0}},
        {"no tracks", Json::object(), "", std::nullopt},
        {"tracks without releases", tracks({track("production", {})}), "", std::nullopt},
        {"unnamed track", tracks({track(5, {release({"1"}, {{"en-US", ""}, {"", "x"}})})}), "", std::pair{"", 0}},
    };
    for (const auto& c : cases) {
        const auto picked = pick_release_notes(c.document);
        EXPECT_EQ(picked.contains("en-US") ? picked.at("en-US") : "", c.picked_en) << c.what;
        // The unnamed-track case carries a note with an empty language, which must not become a
        // key.
        EXPECT_FALSE(picked.contains("")) << c.what;
        const auto target = pick_notes_target(c.document);
        // ASSERT ends the whole test on a mismatch, so the cases after it do not run.
        ASSERT_EQ(target.has_value(), c.target.has_value()) << c.what;
        if (target) {
            EXPECT_EQ(std::pair(target->track, target->release), *c.target) << c.what;
        }
    }
}

TEST(PlayReleaseNotes, MergeReplacesSortsAndKeepsMembers) {
    // The languages start out of order and the en-US note has an extra member, so sorting and
    // preservation both show in the output.
    const Json existing = {{"versionCodes", {"1"}},
                           {"releaseNotes", {{{"language", "fr-FR"}, {"text", "vieux"}},
                                             {{"language", "en-US"}, {"text", "old"}, {"extra", 1}}}},
                           {"status", "completed"}};
    EXPECT_EQ(json::compact(release_with_notes(existing, {{"fr-FR", "neu"}})),
              R"({"versionCodes":["1"],"releaseNotes":[{"language":"en-US","text":"old","extra":1},)"
              R"({"language":"fr-FR","text":"neu"}],"status":"completed"})");
    // A blank text removes the fr-FR note and puts nothing in its place.
    EXPECT_EQ(json::compact(release_with_notes(existing, {{"fr-FR", " "}})["releaseNotes"]),
              R"([{"language":"en-US","text":"old","extra":1}])");
    // A release without releaseNotes gains the array, sorted although it-IT was passed first.
    EXPECT_EQ(json::compact(release_with_notes(Json{{"status", "draft"}}, {{"it-IT", " x "}, {"de-DE", "y"}})),
              R"({"status":"draft","releaseNotes":[{"language":"de-DE","text":"y"},{"language":"it-IT","text":" x "}]})");
    // A release that is not an object comes back unchanged and the notes are ignored.
    EXPECT_EQ(release_with_notes(Json("text"), {{"de-DE", "y"}}), Json("text"));
}

}  // namespace
}  // namespace talvoy::google_play
