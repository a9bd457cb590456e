/*
 * Runs whole publishing jobs against the fake store and judges them by the job row, the fake's
 * commit count and the requests made inside the edit. queued_job() pulls the store, plans against
 * it, queues the job and clears the log; store changes made before it belong to the plan's
 * baseline, and changes made after it are drift. execute_job then runs the job to its end before
 * returning. Request hooks act from inside that run: they sample the row, cancel the job or break
 * a later database write at a chosen request.
 */
#include <gtest/gtest.h>

#include <vips/vips8>

#include "google_play/plan.h"
#include "google_play/publish_job.h"
#include "google_play/pull.h"
#include "google_play/test_support.h"
#include "jobs/database.h"
#include "jobs/native_jobs.h"
#include "jobs/published_screenshots.h"

namespace talvoy::google_play {
namespace {

using test::kV3;
using Json = json::Json;

using test::png;

// A completed release whose one version code is also its name; without the second argument it has
// an empty list of notes.
Json release(const char* code, Json notes = Json::array()) {
    return {{"name", code}, {"versionCodes", {code}}, {"status", "completed"}, {"releaseNotes", std::move(notes)}};
}

class PlayPublishJobTest : public test::PlayJobsTest {
protected:
    void SetUp() override {
        PlayJobsTest::SetUp();
        auto app = fake_.app(test::kPackage);
        // The beta release already has a German note, so a test can tell merging new notes from
        // replacing the list.
        app.tracks = {Json{{"track", "production"}, {"releases", {release("7")}}},
                      Json{{"track", "beta"}, {"releases", {release("9", {{{"language", "de-DE"}, {"text", "Alt"}}})}}}};
        fake_.set_app(test::kPackage, app);
    }

    // A stored plan for the current store and a queued job for it.
    std::string queued_job(const std::function<void(models::PlanPlayPublishInput&)>& edit = {}) {
        // Pulled anew on each call, so a second job in the same test is planned against what the
        // first one published.
        auto pulled = pull_project(env(), {credential_, test::kPackage});
        EXPECT_TRUE(pulled.ok()) << pulled.error();
        models::PlanPlayPublishInput in;
        in.project_id = kProject;
        in.credential_id = credential_;
        in.package_name = test::kPackage;
        in.expected_remote_fingerprint = pulled->fingerprint;
        // The en-US notes are "Fixes"; those of fr-FR are a single blank, which has to be treated
        // as no notes.
        in.locales = {models::PlayListingLocale{"en-US", "Example", "short", "long enough text", "", "Fixes"},
                      models::PlayListingLocale{"fr-FR", "Exemple", "court", "assez long texte", "", " "}};
        // The two en-US screenshots are apart and in reverse order, so the job has to group by set
        // and sort by order. Only these two have a source hash, which fixes how many records a
        // publish leaves.
        in.artifacts = {artifact("en-US", "phoneScreenshots", 1, "b", 2, "src-b"),
                        artifact("fr-FR", "phoneScreenshots", 0, "f", 3),
                        artifact("en-US", "phoneScreenshots", 0, "a", 4, "src-a"),
                        artifact("en-US", "featureGraphic", 0, "g", 5)};
        // artifact() renders 320 by 640, the wrong shape for a feature graphic, so this one gets
        // its own 1024 by 500 image.
        in.artifacts[3].url = artifact_url("g.png", png(1024, 500, 5));
        // Runs before planning, so a test's changes become part of the plan and not drift from it.
        if (edit) edit(in);
        auto plan = plan_publish(env(), db_, in);
        EXPECT_TRUE(plan.ok()) << plan.error();
        auto job = jobs::create_play(db_, plan->id);
        EXPECT_TRUE(job.ok()) << job.error();
        // Removes the requests of the pull and the planning; what the tests count afterwards
        // belongs to the job.
        fake_.server().clear_log();
        return job->id;
    }
    models::PlayPublishArtifactInput artifact(std::string locale, std::string type, std::uint64_t order,
                                              const std::string& name, int level,
                                              std::optional<std::string> source = std::nullopt) {
        models::PlayPublishArtifactInput a;
        a.url = artifact_url(name + ".png", png(320, 640, level));
        a.locale = std::move(locale);
        a.image_type = std::move(type);
        a.order = order;
        a.file_name = name + ".png";
        a.source_hash = std::move(source);
        return a;
    }
    models::NativeJob job(const std::string& id) { return *jobs::get(db_, id); }
    // "METHOD path" below the edit ("" for the edit itself), and "OPEN" for the insert.
    std::vector<std::string> edit_log() {
        std::vector<std::string> out;
        for (const auto& r : fake_.server().requests()) {
            if (r.host != fakes::kPlayApiHost) continue;
            std::string path = r.path;
            // "/upload" has 7 characters. Removing it lets uploads and plain API calls be
            // shortened in the same way.
            if (path.starts_with("/upload")) path = path.substr(7);
            path = path.substr(kV3.size());
            if (path == "/edits") {
                out.push_back("OPEN");
                continue;
            }
            // The search starts after the 7 characters of "/edits/", at the edit id, and stops at
            // the first slash or colon. "/edits/e1:commit" gives ":commit", while "/edits/e1"
            // finds nothing and gives an empty path, so deleting the edit reads "DELETE " with a
            // trailing space.
            const auto rest = path.find_first_of("/:", 7);
            out.push_back(r.method + " " + (rest == std::string::npos ? "" : path.substr(rest)) +
                          (r.query.empty() ? "" : "?" + r.query));
        }
        return out;
    }
};

TEST_F(PlayPublishJobTest, PublishesEverythingInOneCommittedEdit) {
    const std::string id = queued_job();
    std::vector<std::string> states;
    // Samples the row at each request and keeps a state only when it differs from the last, which
    // yields the sequence of progress writes that had a request after them.
    fake_.server().on_request([&](const fakes::RecordedRequest&) {
        const auto now = jobs::get(db_, id);
        // to_string prints six decimals and six characters are kept, so the value is cut, not
        // rounded: 0.666667 becomes 0.6666.
        const std::string state = now->phase + " " + std::to_string(now->progress).substr(0, 6);
        if (states.empty() || states.back() != state) states.push_back(state);
    });
    execute_job(env(), db_, id);
    // The hook refers to local variables of this test, so it is removed before they go out of
    // scope.
    fake_.server().on_request(nullptr);

    const auto done = job(id);
    EXPECT_EQ(done.status, "completed") << done.error.value_or("");
    EXPECT_EQ(done.phase, "committing");
    EXPECT_DOUBLE_EQ(done.progress, 1.0);
    EXPECT_FALSE(done.error.has_value());
    std::vector<std::string> expected = {"OPEN", "GET /listings", "GET /tracks"};
    // The pull inside the edit reads six image types for each locale in the store. fr-FR is
    // absent, as it does not exist there before this publish.
    for (const char* locale : {"de-DE", "en-US"})
        for (const char* type : {"phoneScreenshots", "sevenInchScreenshots", "tenInchScreenshots", "wearScreenshots",
                                 "tvScreenshots", "featureGraphic"})
            expected.push_back(std::string("GET /listings/") + locale + "/" + type);
    // Texts come first, then the notes, then the image sets in order of first appearance, each
    // emptied before its uploads. The delete of the edit is missing at the end because a committed
    // edit is not deleted.
    expected.insert(expected.end(), {"PUT /listings/en-US", "PUT /listings/fr-FR", "GET /tracks", "PUT /tracks/beta",
                                     "DELETE /listings/en-US/phoneScreenshots",
                                     "POST /listings/en-US/phoneScreenshots?uploadType=media",
                                     "POST /listings/en-US/phoneScreenshots?uploadType=media",
                                     "DELETE /listings/fr-FR/phoneScreenshots",
                                     "POST /listings/fr-FR/phoneScreenshots?uploadType=media",
                                     "DELETE /listings/en-US/featureGraphic",
                                     "POST /listings/en-US/featureGraphic?uploadType=media", "POST :validate",
                                     "POST :commit"});
    EXPECT_EQ(edit_log(), expected);
    // One token serves the JSON calls and the four uploads, although each upload asks the client
    // for it.
    EXPECT_EQ(token_requests(), 1u);
    EXPECT_EQ(states, (std::vector<std::string>{"validating 0.0500", "editing 0.2000", "uploading 0.4000",
                                                "uploading 0.5333", "uploading 0.6666", "committing 0.9000"}));

    // The store now holds the plan.
    const auto app = fake_.app(test::kPackage);
    EXPECT_EQ(fake_.commits(), 1);
    EXPECT_EQ(app.listings.at("fr-FR").at("title"), "Exemple");
    // The German note survives, the English one is added, and the blank French one is left out.
    EXPECT_EQ(json::compact(app.tracks[1]["releases"][0]["releaseNotes"]),
              R"([{"language":"de-DE","text":"Alt"},{"language":"en-US","text":"Fixes"}])");
    const auto& phone = app.images.at({"en-US", "phoneScreenshots"});
    ASSERT_EQ(phone.size(), 2u);
    const auto sources = jobs::published_screenshot_sources(db_, kProject);
    ASSERT_TRUE(sources.ok());
    // Image "a" has order 0 and so stands first, although the request listed "b" before it.
    EXPECT_EQ(sources->at(phone[0]["id"].get<std::string>()), "src-a");
    EXPECT_EQ(sources->at(phone[0]["sha256"].get<std::string>()), "src-a");
    EXPECT_EQ(sources->at(phone[1]["id"].get<std::string>()), "src-b");
    // Two images with a source hash, each recorded under its id and its sha256; the two without a
    // source leave nothing.
    EXPECT_EQ(sources->size(), 4u);
}

TEST_F(PlayPublishJobTest, DriftFailsTheJobAndDeletesTheEdit) {
    const std::string id = queued_job();
    auto app = fake_.app(test::kPackage);
    // Changed after the plan was made, so the fingerprint read inside the edit no longer equals
    // the plan's.
    app.listings["en-US"]["title"] = "Changed elsewhere";
    fake_.set_app(test::kPackage, app);
    execute_job(env(), db_, id);
    const auto failed = job(id);
    EXPECT_EQ(failed.status, "failed");
    // The guard comes before the "editing" write, so the row still has the first phase.
    EXPECT_EQ(failed.phase, "validating");
    EXPECT_EQ(failed.error, "REMOTE_CHANGED: Google Play changed after the publish plan was approved" +
                                std::string(kAbandoned));
    // The bare "DELETE " is the edit itself; an image set would show its path.
    EXPECT_EQ(edit_log().back(), "DELETE ");
    EXPECT_EQ(fake_.commits(), 0);
}

TEST_F(PlayPublishJobTest, CancelsAtTheCheckpointsAndDeletesTheEdit) {
    // Cancelled before the task starts: nothing at all.
    std::string id = queued_job();
    ASSERT_TRUE(jobs::cancel(db_, id).ok());
    execute_job(env(), db_, id);
    // Not even a token is requested, because run() looks at the status before loading the plan.
    EXPECT_EQ(fake_.server().request_count(), 0u);
    EXPECT_EQ(job(id).status, "cancelled");

    // Cancelled while editing: the next checkpoint stops the run without another write.
    id = queued_job();
    // The cancel lands while the request for the last text is being answered, at a fixed point
    // inside the job and without a second thread.
    fake_.server().on_request([&](const fakes::RecordedRequest& r) {
        if (r.method == "PUT" && r.path.ends_with("/listings/fr-FR")) {
            ASSERT_TRUE(jobs::cancel(db_, id).ok());
        }
    });
    execute_job(env(), db_, id);
    fake_.server().on_request(nullptr);
    const auto cancelled = job(id);
    EXPECT_EQ(cancelled.status, "cancelled");
    // The cancel changes the status and leaves the phase where the run had got to.
    EXPECT_EQ(cancelled.phase, "editing");
    EXPECT_EQ(edit_log().back(), "DELETE ");
    EXPECT_EQ(fake_.commits(), 0);
}

// In none of the three cases may a track be written: the notes are already there, the release sits
// in a track without a name, or there is no release at all. The first completes; the other two
// fail and abandon the edit.
TEST_F(PlayPublishJobTest, ReleaseNotesNeedANamedTrackAndAreWrittenOnlyWhenChanged) {
    struct Case {
        std::vector<Json> tracks;
        std::string error;  // "" when the job completes
        bool track_written;
    } cases[] = {
        {{Json{{"track", "production"}, {"releases", {release("7", {{{"language", "en-US"}, {"text", "Fixes"}}})}}}}, "", false},
        {{Json{{"releases", {release("7")}}}}, "NO_RELEASE: Google Play returned no matching track", false},
        {{Json{{"track", "production"}, {"releases", Json::array()}}},
         "NO_RELEASE: Google Play has no release to attach What's new to. Create a release in the Play Console first",
         false},
    };
    for (const auto& c : cases) {
        auto app = fake_.app(test::kPackage);
        app.tracks = c.tracks;
        fake_.set_app(test::kPackage, app);
        // Without artifacts the job has no images to fetch or upload, which leaves texts and
        // notes.
        const std::string id = queued_job([](auto& in) { in.artifacts.clear(); });
        execute_job(env(), db_, id);
        const auto ended = job(id);
        EXPECT_EQ(ended.error.value_or(""), c.error.empty() ? "" : c.error + std::string(kAbandoned));
        const auto log = edit_log();
        EXPECT_EQ(std::count_if(log.begin(), log.end(), [](const auto& l) { return l.starts_with("PUT /tracks"); }),
                  c.track_written ? 1 : 0);
        // An empty track name would show up as a PUT with nothing after "/tracks/".
        for (const auto& line : log) EXPECT_FALSE(line.starts_with("PUT /tracks/ ") || line == "PUT /tracks/") << line;
    }
}

TEST_F(PlayPublishJobTest, ImagesNotRecordedAfterTheCommitStillCompleteTheJob) {
    const std::string id = queued_job();
    // The trigger is installed during the commit request, so everything up to the commit works and
    // the inserts that follow it in finish() are refused.
    fake_.server().on_request([&](const fakes::RecordedRequest& r) {
        if (r.path.ends_with(":commit")) {
            auto connection = jobs::Connection::open(db_, "open");
            ASSERT_TRUE(connection.ok());
            ASSERT_TRUE(connection->exec("CREATE TRIGGER refuse BEFORE INSERT ON asc_published_screenshots "
                                         "BEGIN SELECT RAISE(ABORT, 'disk full'); END",
                                         "trigger").ok());
        }
    });
    execute_job(env(), db_, id);
    fake_.server().on_request(nullptr);
    const auto done = job(id);
    EXPECT_EQ(done.status, "completed");
    EXPECT_DOUBLE_EQ(done.progress, 1.0);
    // The status is completed, and the error field carries the note about the missing records.
    ASSERT_TRUE(done.error.has_value());
    EXPECT_TRUE(done.error->starts_with("The listing is live on Google Play, but its published images were not recorded: "))
        << *done.error;
}

TEST_F(PlayPublishJobTest, AResumedCommitIsNotRepeated) {
    const std::string id = queued_job();
    execute_job(env(), db_, id);
    ASSERT_EQ(job(id).status, "completed");
    // As if the process had died right after the commit, before the completed write.
    ASSERT_TRUE(jobs::update(db_, id, "running", "committing", 0.9, false, std::nullopt, false).ok());
    fake_.server().clear_log();
    execute_job(env(), db_, id);
    EXPECT_EQ(job(id).status, "completed");
    // The store holds the planned texts and has left the baseline, so the second run completes the
    // row without committing again.
    EXPECT_EQ(fake_.commits(), 1);
    // The edit opened just to look at the store is deleted as well.
    EXPECT_EQ(edit_log().back(), "DELETE ");

    // Died before the commit landed: the run starts over and commits once.
    const std::string second = queued_job([](auto& in) { in.locales[0].title = "Example 3"; });
    // The store is still at this plan's baseline although the row says "committing", so the run
    // has to conclude that nothing landed.
    ASSERT_TRUE(jobs::update(db_, second, "running", "committing", 0.9, false, std::nullopt, false).ok());
    execute_job(env(), db_, second);
    EXPECT_EQ(job(second).status, "completed") << job(second).error.value_or("");
    // One commit from the first job and one from this restarted run.
    EXPECT_EQ(fake_.commits(), 2);
    EXPECT_EQ(fake_.app(test::kPackage).listings.at("en-US").at("title"), "Example 3");
}

}  // namespace
}  // namespace talvoy::google_play
