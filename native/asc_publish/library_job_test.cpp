/*
 * Runs library publishes and their recovery end to end against a fake App Store Connect and checks
 * what is left on the page, in the job row and in the job's folder. The fixture replaces the real
 * upload with one that adds images to the fake, and samples the job row and journal at each upload
 * and each request, so the tests can compare whole sequences of states. Job tests plan, create a
 * job and run it; recovery tests first force a publish to fail, retry it and then call the
 * recovery. The last test exercises the journal's text format alone.
 */
#include "asc_publish/library_job.h"

#include <mutex>

#include "asc_publish/job.h"
#include "asc_publish/library_journal.h"
#include "asc_publish/plan.h"
#include "asc_publish/test_support.h"
#include "asc_pull/pull.h"
#include "asc_library/catalog.h"
#include "base/files.h"
#include "jobs/published_screenshots.h"

namespace talvoy::asc {
namespace {

using json::Json;

// A library listing, a plan that replaces both phone screenshots and the promotional text, and
// an upload that puts each creative into the fake's library ("lib-1", "lib-2", ...).
namespace fs = std::filesystem;

// The using declarations make inherited members public because some tests reach them through a
// separate Fresh object instead of through their own fixture.
class LibraryJob : public test::PublishTest {
public:
    using PublishTest::api_log;
    using PublishTest::db_;
    using PublishTest::fake_;
    using PublishTest::root_;

    // Both hooks sample the job before they call the test's own callback, so a state is recorded
    // before a callback such as a cancel can change it.
    LibraryJob() {
        seed_library();
        upload_ = [this](const fs::path& base, const asc_creatives::Upload& u) -> Result<Json> {
            EXPECT_EQ(base, root_);
            EXPECT_EQ(u.category, "APP_SCREENSHOTS_AND_PREVIEWS");
            EXPECT_FALSE(u.video);
            // The counter is raised before it is used, so the first creative is "lib-1" and
            // on_upload_ receives 1 for it. The image is in the fake's library before the id is
            // answered, so later requests can refer to it.
            const std::string id = "lib-" + std::to_string(++uploads_);
            add_library_image(id, test::kPhoneW, test::kPhoneH);
            observe();
            if (on_upload_) on_upload_(uploads_);
            return Json{{"data", {{"type", "appAssetLibraryImages"}, {"id", id}}}};
        };
        fake_.server().on_request([this](const fakes::RecordedRequest& r) {
            observe();
            if (on_request_) on_request_(r);
        });
    }

    // Plans against a fresh pull, since planning refuses a fingerprint that no longer matches.
    // Only the first artifact carries a source hash ("h0"), which lets a test tell images with a
    // recorded source from those without. Failures throw because gtest's ASSERT macros cannot be
    // used in a function that returns a value.
    std::string plan_and_create() {
        ListingLocale texts = test::english();
        texts.promotional_text = "Spring tides";
        const std::string fp = pull_with_client(client(), "1", "v1")->fingerprint;
        const auto plan = plan_publish(env(), db_, request({{texts, "ail-en", "vl-en"}},
                                                           {artifact("en-US", "APP_IPHONE_67", 0, "new0", 50, "h0"),
                                                            artifact("en-US", "APP_IPHONE_67", 1, "new1", 51)},
                                                           fp));
        if (!plan) throw std::runtime_error(plan.error());
        auto job = jobs::create(db_, plan->id);
        if (!job) throw std::runtime_error(job.error());
        // Drops the requests made by the pull and the planning, so that api_log() holds only what
        // the job itself sends.
        fake_.server().clear_log();
        return job->id;
    }

    void observe() { rows_.observe(); }

    // The log is pointed at the row and journal before the job starts. The extra samples before
    // and after catch the queued state and the final one, which need not coincide with a request.
    // The outcome is read from the job row afterwards.
    void run(const std::string& job_id) {
        rows_.follow(db_, job_id, root_ / job_id / kLibraryJournal);
        observe();
        execute_job(env(), upload_, db_, root_, job_id);
        observe();
    }

    // Image ids in the order the fake lists the placements of vl-en, so comparisons check order as
    // well as content. A placement without an image shows as "-".
    std::vector<std::string> shown() {
        std::vector<std::string> out;
        for (const auto& p : fake_.placements())
            if (p.localization_id == "vl-en") out.push_back(p.image_id.value_or("-"));
        return out;
    }
    // A missing attribute and one that is not a string both give "", which the cancel test reads
    // as a text that was not published.
    std::string promotional_text() {
        for (const auto& l : fake_.version_localizations())
            if (l.id == "vl-en" && l.attributes.contains("promotionalText") && l.attributes["promotionalText"].is_string())
                return l.attributes["promotionalText"].get<std::string>();
        return "";
    }

    UploadCreative upload_;
    int uploads_ = 0;
    std::function<void(int)> on_upload_;
    std::function<void(const fakes::RecordedRequest&)> on_request_;
    test::RowLog rows_;
};

// A second world inside one test, for cases that each need a fresh fake and store.
struct Fresh final : LibraryJob {
    // gtest declares TestBody pure virtual, so an empty one is needed to create the fixture as a
    // local object. gtest does not call SetUp on such an object; the constructor does the seeding.
    void TestBody() override {}
};

TEST_F(LibraryJob, PublishesThroughTheLibraryAndJournalsEachStep) {
    // Taken before the job runs, because the journal must hold these placements exactly as they
    // were listed before the change.
    const auto original = *asc_library::placements(client(), "vl-en");
    const std::string id = plan_and_create();
    run(id);

    // The row stops being cancellable at the same step at which recovery becomes available: from
    // deleting_existing on, the way back is a restore and no longer a cancel.
    EXPECT_EQ(rows_.states(), (std::vector<std::string>{
                           "queued validating 0.02 cancellable", "running validating 0.05 cancellable",
                           "running uploading 0.1 cancellable", "running uploading 0.35 cancellable",
                           "running deleting_existing 0.65 recovery", "running updating_metadata 0.85 recovery",
                           "completed verifying 1.0"}));
    // The tail shared by both expected journals, with the object's closing brace, as "uploaded" is
    // the last key written.
    const std::string uploaded = R"("uploaded":[["en-US","G67",0,"lib-1"],["en-US","G67",1,"lib-2"]]})";
    const auto journals = rows_.texts();
    // An ASSERT, because the next lines index the first two entries.
    ASSERT_GE(journals.size(), 2u);
    // The first journal seen names both uploads but no group. The second adds the group with its
    // original placements and "started" still false, so what is needed to put the group back is on
    // disk before the group is changed.
    EXPECT_EQ(journals[0], R"({"groups":[],"localizations":{},)" + uploaded);
    EXPECT_EQ(journals[1], R"({"groups":[{"localization":"vl-en","group":"G67","original":)" +
                                json::compact(Json(original)) +
                                R"(,"images":["lib-1","lib-2"],"started":false}],"localizations":{"en-US":"vl-en"},)" +
                                uploaded);
    EXPECT_EQ(shown(), (std::vector<std::string>{"lib-1", "lib-2"}));
    EXPECT_EQ(promotional_text(), "Spring tides");
    EXPECT_EQ(uploads_, 2);
    EXPECT_FALSE(fs::exists(root_ / id));
    // Only the first artifact had a source hash, so lib-1 maps to "h0" and lib-2 gets no entry.
    const auto sources = *jobs::published_screenshot_sources(db_, "p1");
    EXPECT_EQ(sources.at("lib-1"), "h0");
    EXPECT_FALSE(sources.contains("lib-2"));
}

TEST_F(LibraryJob, ResumesFromTheJournalWithoutUploadingAgain) {
    const std::string id = plan_and_create();
    add_library_image("lib-a", test::kPhoneW, test::kPhoneH);
    add_library_image("lib-b", test::kPhoneW, test::kPhoneH);
    LibraryPublish journal;
    // The entries are deliberately out of order: lib-b has order 1 and comes first. The page must
    // still show lib-a, then lib-b, so the order field decides and not the position in the
    // journal.
    journal.uploaded = {{"en-US", "G67", 1, "lib-b"}, {"en-US", "G67", 0, "lib-a"}};
    ASSERT_TRUE(save_library_publish(root_ / id, journal));
    // Puts the row in the state of a job interrupted during its uploads, to match the journal just
    // saved.
    ASSERT_TRUE(jobs::update(db_, id, "running", "uploading", 0.35, true, std::nullopt, false));
    run(id);
    EXPECT_EQ(uploads_, 0);
    EXPECT_EQ(rows_.states().back(), "completed verifying 1.0");
    EXPECT_EQ(shown(), (std::vector<std::string>{"lib-a", "lib-b"}));
    // The app infos are read by the texts' pull, the patch's look-up and the verification only:
    // the two pulls around the uploads are not repeated.
    const auto log = api_log();
    EXPECT_EQ(std::count(log.begin(), log.end(), "GET /v1/apps/1/appInfos?limit=200"), 3);
}

// Covers both sides of the point of no return. A cancel during or right after the uploads ends the
// job with only GET requests sent and the old page intact; a cancel once placements are being
// created is refused and the publish completes.
TEST_F(LibraryJob, CancelStopsBeforeThePageChanges) {
    const struct {
        const char* what;
        int cancel_at_upload;  // 0: try once planning began
        int uploads;
        const char* final_state;
    } cases[] = {
        {"during the uploads", 1, 1, "cancelled"},
        {"between the uploads and planning", 2, 2, "cancelled"},
        {"once planning began", 0, 2, "completed"},
    };
    for (const auto& c : cases) {
        // Each case changes the fake, the database and the upload counter, so it needs its own
        // world.
        Fresh t;
        const std::string id = t.plan_and_create();
        std::optional<std::string> refused;
        if (c.cancel_at_upload) {
            t.on_upload_ = [&](int n) {
                if (n == c.cancel_at_upload) {
                    EXPECT_TRUE(jobs::cancel(t.db_, id).ok()) << c.what;
                }
            };
        } else {
            t.on_request_ = [&](const fakes::RecordedRequest& r) {
                // The first placement POST triggers the attempt. After that refused holds a value,
                // so later POSTs do not try again.
                if (!refused && r.method == "POST" && r.path == "/v1/appAssetLibraryPlacements") {
                    auto cancel = jobs::cancel(t.db_, id);
                    refused = cancel.ok() ? "cancelled" : cancel.error();
                }
            };
        }
        t.run(id);
        EXPECT_EQ(jobs::get(t.db_, id)->status, c.final_state) << c.what;
        EXPECT_EQ(t.uploads_, c.uploads) << c.what;
        EXPECT_FALSE(fs::exists(t.root_ / id)) << c.what;
        if (c.cancel_at_upload) {
            EXPECT_EQ(t.shown(), (std::vector<std::string>{"img-en-p0", "img-en-p1"})) << c.what;
            EXPECT_EQ(t.promotional_text(), "") << c.what;
            // Comparing the first four characters with "GET " shows that nothing was written to
            // App Store Connect before the cancel took effect.
            for (const auto& line : t.api_log()) {
                EXPECT_EQ(line.rfind("GET ", 0), 0u) << c.what << ": " << line;
            }
        } else {
            EXPECT_EQ(refused, "This job can no longer be cancelled");
            EXPECT_EQ(t.shown(), (std::vector<std::string>{"lib-1", "lib-2"}));
        }
    }
}

TEST_F(LibraryJob, FailuresAreRecordedWithTheirPhaseAndRecovery) {
    const std::string id = plan_and_create();
    // Added after the plan was made, so the remote state no longer matches the plan's snapshot.
    // The job must notice this while validating, before the first upload.
    fake_.add_placement({"late", "vl-en", {{"placementType", "APP_SCREENSHOT"}, {"placementGroup", "G13"}}, "img-late"});
    add_library_image("img-late", test::kPadW, test::kPadH);
    run(id);
    auto row = *jobs::get(db_, id);
    EXPECT_EQ(row.status + " " + row.phase + " " + row.error.value_or(""),
              "failed validating REMOTE_CHANGED: Refresh the publish plan before uploading.");
    EXPECT_FALSE(row.recovery_available);
    EXPECT_EQ(uploads_, 0);

    // A failure after the journal keeps it, and the row says a recovery is available.
    Fresh later;
    const std::string second = later.plan_and_create();
    // Refuses the version text patch, which comes after the groups were applied, so the failure
    // falls where a journal already exists.
    later.fake_.server().script("PATCH", "/v1/appStoreVersionLocalizations/vl-en", fakes::Answer::error(409, "locked"));
    later.run(second);
    row = *jobs::get(later.db_, second);
    EXPECT_EQ(row.status + " " + row.phase, "failed updating_metadata");
    EXPECT_TRUE(row.recovery_available);
    EXPECT_TRUE(fs::exists(later.root_ / second / kLibraryJournal));
}

// A publish that failed in its texts after the groups were applied: the name reached App Store
// Connect, the version texts did not.
class LibraryRecovery : public LibraryJob {
protected:
    // Leaves a job that is ready for recover_job: the publish has failed and the retry has been
    // accepted. The name goes to ail-en and is applied, while the patch of vl-en is answered with
    // 409. The plan has one screenshot against two on the page, so the page shows only lib-1
    // afterwards.
    std::string failed_job() {
        ListingLocale texts = test::english();
        texts.name = "Tide Pro";
        texts.promotional_text = "Spring tides";
        const std::string fp = pull_with_client(client(), "1", "v1")->fingerprint;
        const auto plan = plan_publish(env(), db_, request({{texts, "ail-en", "vl-en"}},
                                                           {artifact("en-US", "APP_IPHONE_67", 0, "new0", 50)}, fp));
        if (!plan) throw std::runtime_error(plan.error());
        const std::string id = jobs::create(db_, plan->id)->id;
        fake_.server().script("PATCH", "/v1/appStoreVersionLocalizations/vl-en", fakes::Answer::error(409, "locked"));
        run(id);
        // Without a failed publish the recovery tests would prove nothing, so the helper stops
        // here.
        if (jobs::get(db_, id)->status != "failed") throw std::runtime_error("the publish did not fail");
        if (!jobs::retry(db_, id)) throw std::runtime_error("retry");
        // From here on the log covers the recovery alone.
        fake_.server().clear_log();
        return id;
    }
    std::string name() {
        for (const auto& l : fake_.app_info_localizations())
            if (l.id == "ail-en") return l.attributes.value("name", Json("")).get<std::string>();
        return "";
    }
};

// A full restore ends as cancelled and not as completed, with the error cleared, the old images
// and name back, and the job's folder removed.
TEST_F(LibraryRecovery, PutsGroupsAndTextsBackAndEndsCancelled) {
    const std::string id = failed_job();
    EXPECT_EQ(shown(), std::vector<std::string>{"lib-1"});
    EXPECT_EQ(name(), "Tide Pro");
    // A copy beside the journal is ignored: the journal wins.
    ASSERT_TRUE(base::atomic_write(root_ / id / "manifest.json", "{}"));
    recover_job(env(), db_, root_, id);
    const auto row = *jobs::get(db_, id);
    EXPECT_EQ(row.status + " " + row.phase + " " + json::format_double(row.progress), "cancelled rolling_back 1.0");
    EXPECT_FALSE(row.cancellable);
    EXPECT_FALSE(row.recovery_available);
    EXPECT_EQ(row.error, std::nullopt);
    EXPECT_EQ(shown(), (std::vector<std::string>{"img-en-p0", "img-en-p1"}));
    EXPECT_EQ(name(), "Tide");
    EXPECT_FALSE(fs::exists(root_ / id));
    // Restoring goes through library placements. The substring also covers longer resource names
    // that start with appScreenshot.
    for (const auto& line : api_log()) EXPECT_EQ(line.find("appScreenshot"), std::string::npos) << line;
}

TEST_F(LibraryRecovery, TextsEditedByOthersStopTheRestore) {
    const std::string id = failed_job();
    // The name is now neither the published "Tide Pro" nor the earlier "Tide", so restoring it
    // would overwrite another person's edit.
    ASSERT_TRUE(client().json("PATCH", "/v1/appInfoLocalizations/ail-en",
                              Json{{"data", {{"type", "appInfoLocalizations"}, {"id", "ail-en"},
                                             {"attributes", {{"name", "Someone else"}}}}}}));
    recover_job(env(), db_, root_, id);
    const auto row = *jobs::get(db_, id);
    EXPECT_EQ(row.status + " " + row.phase, "failed rolling_back");
    EXPECT_EQ(row.error, "REMOTE_CHANGED: Metadata was edited after publishing. Restore it manually in Apple.");
    // The journal is kept and recovery stays on offer, as the texts have not been restored.
    EXPECT_TRUE(row.recovery_available);
    EXPECT_TRUE(fs::exists(root_ / id / kLibraryJournal));
    // The groups were restored before the texts were looked at.
    EXPECT_EQ(shown(), (std::vector<std::string>{"img-en-p0", "img-en-p1"}));
}

// Three kinds of damage in turn, each with its own message: a journal cut off in the middle, one
// that cannot be read as a file, and a missing folder. Each recovery leaves the job failed, so a
// retry comes before the next one.
TEST_F(LibraryRecovery, JournalThatCannotBeReadOrParsed) {
    const std::string id = failed_job();
    ASSERT_TRUE(base::atomic_write(root_ / id / kLibraryJournal, "{\"groups\":"));
    recover_job(env(), db_, root_, id);
    EXPECT_EQ(jobs::get(db_, id)->error, "Invalid publish journal");
    fs::remove(root_ / id / kLibraryJournal);
    // A directory under the journal's name exists but cannot be read as a file, which separates a
    // read failure from a parse failure.
    fs::create_directory(root_ / id / kLibraryJournal);
    ASSERT_TRUE(jobs::retry(db_, id));
    recover_job(env(), db_, root_, id);
    EXPECT_EQ(jobs::get(db_, id)->error, "Cannot read publish journal");
    fs::remove_all(root_ / id);
    ASSERT_TRUE(jobs::retry(db_, id));
    recover_job(env(), db_, root_, id);
    const auto row = *jobs::get(db_, id);
    EXPECT_EQ(row.status + " " + row.phase + " " + row.error.value_or(""),
              "failed rolling_back The local recovery copy is incomplete");
    EXPECT_TRUE(row.recovery_available);
    // One retry in failed_job and two in this test make 3.
    EXPECT_EQ(row.retry_count, 3);
}

TEST(LibraryJournal, ReadsOnlyWellFormedJournals) {
    const std::string good =
        R"({"groups":[{"localization":"l","group":"g","original":[{"id":"p","x":1}],"images":["i"]}],)"
        R"("localizations":{"en-US":"l"},"uploaded":[["en-US","g",0,"i"]],"extra":1})";
    // Trailing white space and the unknown key "extra" are accepted. A missing "started" reads as
    // false, and writing the journal again adds it and drops "extra".
    const auto read = parse_library_publish(good + " \n\t\r");
    ASSERT_TRUE(read.ok());
    EXPECT_FALSE(read->groups[0].started);
    EXPECT_EQ(journal_text(*read),
              R"({"groups":[{"localization":"l","group":"g","original":[{"id":"p","x":1}],"images":["i"],)"
              R"("started":false}],"localizations":{"en-US":"l"},"uploaded":[["en-US","g",0,"i"]]})");
    // In turn: empty text, an array at the top, no "uploaded", a negative order, a group without
    // "localization", and text after the closing brace.
    for (const char* bad : {"", "[]", R"({"groups":[],"localizations":{}})",
                            R"({"groups":[],"localizations":{},"uploaded":[["a","g",-1,"i"]]})",
                            R"({"groups":[{"group":"g","original":[],"images":[]}],"localizations":{},"uploaded":[]})",
                            R"({"groups":[],"localizations":{},"uploaded":[]} x)"})
        EXPECT_EQ(parse_library_publish(bad).error(), "Invalid publish journal") << bad;
}

}  // namespace
}  // namespace talvoy::asc
