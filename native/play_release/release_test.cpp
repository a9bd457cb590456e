/*
 * Drives status, release and update_rollout against a fake Google Play server and checks the
 * returned outcome together with the requests that reached it. The fixture seeds one app with a
 * completed and a staged production release, and its helpers build inputs that the tests then
 * bend. log() reduces the recorded traffic to short lines, so a test can compare the whole order
 * of an edit: open, read, write, validate, then commit or delete. The fake keeps its state between
 * calls, so a test that commits restores original_ and clears the log before its next independent
 * expectation.
 */
#include <gtest/gtest.h>

#include "google_play/test_support.h"
#include "play_release/release.h"

namespace talvoy::play_release {
namespace {

using google_play::test::kV3;
using Json = json::Json;

class PlayReleaseTest : public google_play::test::PlayTest {
protected:
    PlayReleaseTest() {
        auto app = fake_.app(google_play::test::kPackage);
        app.tracks = {*json::parse(R"({"track":"production","releases":[{"name":"1.0","versionCodes":["10"],"status":"completed",
                          "releaseNotes":[{"language":"en-US","text":"First"}]},
                          {"name":"1.1","versionCodes":["11"],"status":"inProgress","userFraction":0.2}]})")};
        // Bundle 12 is uploaded but belongs to no track, which makes it the candidate for a new
        // release; 10 and 11 are already in production.
        app.bundles = {Json{{"versionCode", 10}}, Json{{"versionCode", 11}}, Json{{"versionCode", 12}}};
        fake_.set_app(google_play::test::kPackage, app);
        // Kept so that a test can put the app back after a commit has changed its tracks.
        original_ = app;
    }
    fakes::FakeGooglePlay::App original_;
    // The notes are deliberately out of language order and include a blank one, so the written
    // release shows both the sorting and the dropping of blanks.
    ReleasePlayBundleInput release_input() {
        ReleasePlayBundleInput in;
        in.credential_id = store();
        in.package_name = google_play::test::kPackage;
        in.track = "production";
        in.version_code = 12;
        in.rollout_percent = 50;
        in.release_notes = {{"fr-FR", "Nouveau"}, {"de-DE", "Neu"}, {"en-US", " "}};
        return in;
    }
    // Starts without a percentage and without the review flag; tests set those fields where the
    // action needs them.
    UpdatePlayRolloutInput rollout_input(std::string action) {
        return {store(), google_play::test::kPackage, std::move(action), std::nullopt, false};
    }
    // "METHOD <path below the edit>[?query]", "OPEN" for an insert, bodies of writes appended.
    std::vector<std::string> log() {
        std::vector<std::string> out;
        for (const auto& r : fake_.server().requests()) {
            // Requests to other hosts would shift the fixed positions that the tests read, such as
            // log()[5].
            if (r.host != fakes::kPlayApiHost) continue;
            std::string path = r.path.substr(kV3.size());
            if (path == "/edits") {
                out.push_back("OPEN");
                continue;
            }
            // The search starts at 7, the length of "/edits/", so it finds the first separator
            // after the edit id. "/edits/7/tracks" gives "/tracks" and "/edits/7:commit" gives
            // ":commit". A path ending at the id has no separator, which is why deleting an edit
            // is logged as "DELETE " with a trailing space.
            const auto rest = path.find_first_of("/:", 7);
            std::string line = r.method + " " + (rest == std::string::npos ? "" : path.substr(rest)) +
                               (r.query.empty() ? "" : "?" + r.query);
            if (r.method == "PUT") line += " " + r.body;
            out.push_back(line);
        }
        return out;
    }
    // The four requests of one status read. It opens an edit of its own and deletes it, since
    // nothing is to be committed.
    std::vector<std::string> status_read = {"OPEN", "GET /tracks", "GET /bundles", "DELETE "};
    // Appends the status read that follows a finished release or rollout, and also a refusal
    // reported as an issue.
    std::vector<std::string> with_status(std::vector<std::string> lines) {
        lines.insert(lines.end(), status_read.begin(), status_read.end());
        return lines;
    }
};

// A status read must clean up its edit both when it succeeds and when a request inside it fails.
TEST_F(PlayReleaseTest, StatusIsReadInADeletedEdit) {
    const auto read = status(env(), {store(), google_play::test::kPackage});
    ASSERT_TRUE(read.ok()) << read.error();
    EXPECT_EQ(log(), status_read);
    // Bundles are listed highest code first, so index 0 is 12, which has an empty track list and
    // no name.
    EXPECT_EQ(json::compact(to_json(*read)["bundles"][0]), R"({"versionCode":12,"tracks":[]})");
    // The time is in milliseconds but falls on a whole second.
    EXPECT_EQ(read->fetched_at % 1000, 0);

    // Queued four times so that repeating the bundles request meets the same error again.
    for (int i = 0; i < 4; ++i)
        fake_.server().script("GET", kV3 + "/edits/*/bundles", fakes::google_error_answer(500, "oops", "INTERNAL", ""));
    fake_.server().clear_log();
    EXPECT_EQ(status(env(), {store(), google_play::test::kPackage}).error(), "Google Play 500: oops");
    // The edit was opened before the bundles request failed, so it still has to be deleted.
    EXPECT_EQ(log().back(), "DELETE ");
    EXPECT_EQ(status(env(), {store(), "bad"}).error(), "Enter a valid package name such as com.example.app");
}

// Covers a staged release with typed notes, then a draft that falls back on stored notes.
TEST_F(PlayReleaseTest, ReleaseWritesOneReleaseAndCommits) {
    auto in = release_input();
    in.save_without_review = true;
    const auto outcome = release(env(), in);
    ASSERT_TRUE(outcome.ok()) << outcome.error();
    EXPECT_TRUE(outcome->released);
    EXPECT_FALSE(outcome->issue);
    ASSERT_TRUE(outcome->status);
    // 50 percent becomes the fraction 0.5, the blank en-US note is gone and de-DE precedes fr-FR.
    // The written track holds the new release alone, without 10 and 11. The status read comes
    // after the commit, in a second edit.
    EXPECT_EQ(log(), with_status({"OPEN", "GET /bundles", "GET /tracks",
                                  R"(PUT /tracks/production {"track":"production","releases":[{"versionCodes":["12"],)"
                                  R"("status":"inProgress","userFraction":0.5,"releaseNotes":[{"language":"de-DE","text":"Neu"},)"
                                  R"({"language":"fr-FR","text":"Nouveau"}]}]})",
                                  "POST :validate", "POST :commit?changesNotSentForReview=true"}));
    EXPECT_EQ(fake_.commits(), 1);

    // Without typed notes the version code keeps the notes it has; a draft has no fraction.
    fake_.server().clear_log();
    // The first release was committed and replaced the production track, so version 10 and its
    // notes must be put back before they can be carried over.
    fake_.set_app(google_play::test::kPackage, original_);
    in = release_input();
    in.version_code = 10;
    in.as_draft = true;
    // A note of spaces counts as no typed notes, which triggers the fallback to the stored ones.
    in.release_notes = {{"en-US", "  "}};
    ASSERT_TRUE(release(env(), in).ok());
    // Index 3 is the write, after the open and the two reads; index 5 is the commit, after the
    // validate. The draft status wins over the 50 percent still set in the input.
    EXPECT_EQ(log()[3], R"(PUT /tracks/production {"track":"production","releases":[{"versionCodes":["10"],)"
                        R"("status":"draft","releaseNotes":[{"language":"en-US","text":"First"}]}]})");
    EXPECT_EQ(log()[5], "POST :commit");
}

// Separates two kinds of bad outcome: a refusal gives an ok result with an issue and a status,
// while a broken input rule gives an error.
TEST_F(PlayReleaseTest, RefusalsBecomeIssuesAndOtherFailuresFail) {
    auto missing = release_input();
    // 99 is not among the uploaded codes 10, 11 and 12, so the release stops after reading the
    // bundles and does not ask for the tracks.
    missing.version_code = 99;
    const auto not_uploaded = release(env(), missing);
    ASSERT_TRUE(not_uploaded.ok()) << not_uploaded.error();
    EXPECT_FALSE(not_uploaded->released);
    EXPECT_EQ(json::compact(models::to_json(*not_uploaded->issue)),
              R"({"kind":"bundle_missing","detail":"Google Play 404: bundle 99 is not uploaded"})");
    EXPECT_TRUE(not_uploaded->status);
    // The abandoned edit is deleted before the status read opens its own.
    EXPECT_EQ(log(), with_status({"OPEN", "GET /bundles", "DELETE "}));

    fake_.server().clear_log();
    fake_.server().script("POST", kV3 + "/edits/*", fakes::google_error_answer(403, "The caller does not have permission",
                                                                              "PERMISSION_DENIED", "permissionDenied"));
    // The scripted refusal answers the validate.
    auto refused = release(env(), release_input());
    ASSERT_TRUE(refused.ok()) << refused.error();
    // The text starts with "Google Play 403" and matches no more specific rule, so it is
    // classified as a permission issue.
    EXPECT_EQ(refused->issue->kind, "permission");
    EXPECT_EQ(fake_.commits(), 0);
    // Open, two reads, write and validate fill positions 0 to 4, so the delete directly follows
    // the refused validate.
    EXPECT_EQ(log()[5], "DELETE ");

    fake_.server().clear_log();
    auto staged_beta = release_input();
    staged_beta.track = "beta";
    EXPECT_EQ(release(env(), staged_beta).error(), "Only production can roll out in stages");
    // The stage rule is checked after both reads, so an edit is already open and must be deleted.
    // An error, unlike an issue, is not followed by a status read.
    EXPECT_EQ(log(), (std::vector<std::string>{"OPEN", "GET /bundles", "GET /tracks", "DELETE "}));
    auto bad_track = release_input();
    bad_track.track = "qa";
    fake_.server().clear_log();
    EXPECT_EQ(release(env(), bad_track).error(), "Invalid track");
    // The track name is checked before the first request, so no edit is opened.
    EXPECT_TRUE(log().empty());
}

// Lets the validate pass and refuses the commit, to show that a late refusal is turned into an
// issue too.
TEST_F(PlayReleaseTest, EachRefusalOfTheCommitIsItsIssue) {
    for (const char* kind : {"draft_app", "managed_publishing", "version_code", "target_sdk", "permission"}) {
        // Scripted answers are used up in order, so the accepting one must be queued before the
        // refusal.
        fake_.server().script("POST", kV3 + "/edits/*", fakes::Answer::json(200, Json::object()));  // :validate
        fake_.server().script("POST", kV3 + "/edits/*", fakes::play_refusal(kind));                // :commit
        const auto outcome = release(env(), release_input());
        ASSERT_TRUE(outcome.ok()) << outcome.error();
        EXPECT_FALSE(outcome->released);
        EXPECT_EQ(outcome->issue->kind, kind) << outcome->issue->detail;
        // The detail keeps the server's status in its text, here one from the 4xx range.
        EXPECT_TRUE(outcome->issue->detail.starts_with("Google Play 4")) << outcome->issue->detail;
    }
    EXPECT_EQ(fake_.commits(), 0);
}

// Runs the four actions from the same starting tracks and compares the complete request sequence
// of each.
TEST_F(PlayReleaseTest, EachRolloutActionWritesItsTrackAndCommitsOnce) {
    struct Case {
        const char* action;
        std::optional<std::uint8_t> percent;
        bool without_review;
        // The JSON array expected in the written track, compared as text, so the order of members
        // matters.
        std::string releases;
    } cases[] = {
        {"halt", std::nullopt, false,
         R"([{"name":"1.0","versionCodes":["10"],"status":"completed","releaseNotes":[{"language":"en-US","text":"First"}]},)"
         R"({"name":"1.1","versionCodes":["11"],"status":"halted","userFraction":0.2}])"},
        {"resume", std::nullopt, true,
         R"([{"name":"1.0","versionCodes":["10"],"status":"completed","releaseNotes":[{"language":"en-US","text":"First"}]},)"
         R"({"name":"1.1","versionCodes":["11"],"status":"inProgress","userFraction":0.2}])"},
        {"percent", 35, false,
         R"([{"name":"1.0","versionCodes":["10"],"status":"completed","releaseNotes":[{"language":"en-US","text":"First"}]},)"
         R"({"name":"1.1","versionCodes":["11"],"status":"inProgress","userFraction":0.35}])"},
        {"complete", std::nullopt, false, R"([{"name":"1.1","versionCodes":["11"],"status":"completed"}])"},
    };
    for (const auto& c : cases) {
        // Each case commits its change, so the next one needs the original staged release back.
        fake_.set_app(google_play::test::kPackage, original_);
        fake_.server().clear_log();
        auto in = rollout_input(c.action);
        in.percent = c.percent;
        in.save_without_review = c.without_review;
        const auto outcome = update_rollout(env(), in);
        ASSERT_TRUE(outcome.ok()) << outcome.error();
        EXPECT_TRUE(outcome->released);
        EXPECT_EQ(log(), with_status({"OPEN", "GET /tracks/production",
                                      R"(PUT /tracks/production {"track":"production","releases":)" + c.releases + "}",
                                      "POST :validate",
                                      c.without_review ? "POST :commit?changesNotSentForReview=true" : "POST :commit"}))
            << c.action;
    }
    // A server error is a failure, not an issue; the edit is deleted.
    fake_.set_app(google_play::test::kPackage, original_);
    fake_.server().clear_log();
    for (int i = 0; i < 4; ++i)
        fake_.server().script("PUT", kV3 + "/edits/*/tracks/production", fakes::google_error_answer(503, "down", "", ""));
    EXPECT_EQ(update_rollout(env(), rollout_input("halt")).error(), "Google Play 503: down");
    EXPECT_EQ(log().back(), "DELETE ");
    // One commit for each of the four cases; the failed halt adds none.
    EXPECT_EQ(fake_.commits(), 4);
}

// The second call relies on the first: once the rollout is completed and committed, the track has
// no staged release left to halt.
TEST_F(PlayReleaseTest, RolloutRewritesTheProductionTrack) {
    auto in = rollout_input("complete");
    const auto outcome = update_rollout(env(), in);
    ASSERT_TRUE(outcome.ok()) << outcome.error();
    EXPECT_TRUE(outcome->released);
    const auto lines = log();
    EXPECT_EQ(lines[1], "GET /tracks/production");
    EXPECT_EQ(lines[2], R"(PUT /tracks/production {"track":"production","releases":[{"name":"1.1","versionCodes":["11"],"status":"completed"}]})");

    fake_.server().clear_log();
    EXPECT_EQ(update_rollout(env(), rollout_input("halt")).error(), "There is no staged rollout to change");
    // Finding nothing to change ends the edit after the read, with no write, no commit and no
    // status read.
    EXPECT_EQ(log(), (std::vector<std::string>{"OPEN", "GET /tracks/production", "DELETE "}));
}

}  // namespace
}  // namespace talvoy::play_release
