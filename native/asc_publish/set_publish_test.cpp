/*
 * Drives interrupted screenshot-set publishes against the fake App Store Connect server and checks
 * the job row, the recovery folder and the listing they leave behind. The fixture seeds a classic
 * listing, interrupted_job stores a plan pulled from it and writes a folder with backups and a
 * manifest, and a test then calls execute_job, recover_job or rollback on that state. A request
 * hook samples the row and the manifest while a run talks to the fake, so passing states can be
 * checked as well as the result. Screenshots that belong to the recorded state must be added
 * before interrupted_job, which pulls the listing as it then stands.
 */
#include "asc_publish/set_publish.h"

#include <mutex>

#include "asc_publish/job.h"
#include "asc_publish/plan.h"
#include "asc_publish/test_support.h"
#include "asc_pull/pull.h"
#include "base/files.h"
#include "jobs/plans.h"

namespace talvoy::asc {
namespace {

using json::Json;
using fakes::Answer;
namespace fs = std::filesystem;

// A classic listing (screenshot sets) and a job interrupted in a screenshot-set publish: its
// stored plan was made against that listing, and its folder holds a complete recovery copy.
class SetPublish : public test::PublishTest {
protected:
    // Only English gets a screenshot set. French has texts but no app info localization, which
    // lets a test change a locale that the request does not name.
    SetPublish() {
        fake_.add_app_info_localization({"ail-en", "ai-1", {{"locale", "en-US"}, {"name", "Tide"}, {"subtitle", "Tables"}}});
        fake_.add_version_localization({"vl-en", "v1", test::version_attributes(test::english())});
        fake_.add_version_localization({"vl-fr", "v1", test::version_attributes(french())});
        fake_.add_screenshot_set({"set-67", "vl-en", {{"screenshotDisplayType", "APP_IPHONE_67"}}});
        for (int i = 0; i < 2; ++i) add_shot("old" + std::to_string(i), "set-67", 30 + i);
        // The hook already fires for the pull in interrupted_job; the row log ignores those calls
        // because it follows no job yet.
        fake_.server().on_request([this](const fakes::RecordedRequest&) { observe(); });
    }

    // Name and subtitle stay empty because they come from the app info localization, and the
    // fixture adds none for French.
    static ListingLocale french() {
        return {"fr-FR", "", "", "Une application des marées.", "", "", "https://tide.example/fr", "", ""};
    }

    // Registers a screenshot together with the image behind its URL template. For "old0" the
    // template filled with 12, 20 and png gives /shots/old0/12x20bb.png, the path served below.
    void add_shot(const std::string& id, const std::string& set, int shade) {
        const std::string bytes = png(shade);
        fake_.add_screenshot({id, set,
                              {{"fileName", id + ".png"},
                               {"imageAsset",
                                {{"templateUrl", std::string("https://") + fakes::kAscImageHost + "/shots/" + id +
                                                     "/{w}x{h}bb.{f}"},
                                 {"width", test::kPhoneW}, {"height", test::kPhoneH}}}},
                              bytes, {}});
        // The size is written out here, so it has to change together with kPhoneW and kPhoneH or
        // the backup download finds no image.
        fake_.serve_image("/shots/" + id + "/12x20bb.png", bytes);
    }

    // Stores a plan for these locales and artifacts against the current classic listing, creates
    // its job and writes the complete copy an interrupted run left (backups and manifest).
    std::string interrupted_job(std::vector<PublishLocaleInput> locales, std::vector<PublishArtifactInput> artifacts) {
        // The classic pull records the set ids and screenshots that the backups are named after.
        // Its fingerprint goes into the plan and into the request, so the two agree with the
        // stored remote state.
        remote_ = *pull_legacy_with_client(client(), "1", "v1");
        models::AscPublishPlan plan;
        plan.id = base::uuid_v4();
        plan.warnings = {kPlanWarning};
        plan.remote_fingerprint = remote_.fingerprint;
        // 900,000 ms is 15 minutes, counted from a clock that the base fixture has set to the
        // system's time.
        plan.expires_at = clock_.now_ms() + 900'000;
        jobs::StoredPublishPlan stored{models::to_json(plan),
                                       to_json(request(std::move(locales), std::move(artifacts), remote_.fingerprint)),
                                       models::to_json(remote_)};
        // gtest's ASSERT_* works only in functions that return void, so a failed save throws,
        // which gtest reports as a failed test.
        if (!jobs::save_plan(db_, stored)) throw std::runtime_error("plan");
        stored_ = stored;
        // The folder is named after the job id, so the row has to exist before the folder can be
        // made.
        const std::string id = jobs::create(db_, plan.id)->id;
        const fs::path folder = root_ / id;
        fs::create_directories(folder);
        // One file per recorded screenshot, such as backup-en-US-APP_IPHONE_67-0.png.
        for (const auto& shot : remote_.screenshots)
            (void)base::atomic_write(folder / backup_name(shot), fake_png(shot.id));
        (void)base::atomic_write(folder / kRecoveryManifest, "{}");  // only its presence counts
        job_id_ = id;
        // Following starts once the manifest is on disk, so the first text logged is its "{}". The
        // request log is cleared next, which leaves the requests of the pull out of what a test
        // counts.
        rows_.follow(db_, id, folder / kRecoveryManifest);
        fake_.server().clear_log();
        return id;
    }
    // The bytes the fake holds for a screenshot. An unknown id gives an empty string, and so an
    // empty backup.
    std::string fake_png(const std::string& id) {
        for (const auto& s : fake_.screenshots())
            if (s.id == id) return s.received;
        return {};
    }

    // A test that installs its own request hook calls this from it to keep the row log going.
    void observe() { rows_.observe(); }

    // "<set type>: file names" per set of a localization, in set order.
    std::vector<std::string> sets_of(const std::string& localization) {
        // A set without screenshots gives just "APP_IPHONE_67:", while a localization without sets
        // gives an empty vector, so the two can be told apart.
        std::vector<std::string> out;
        for (const auto& set : fake_.screenshot_sets()) {
            if (set.localization_id != localization) continue;
            std::string line = set.attributes["screenshotDisplayType"].get<std::string>() + ":";
            for (const auto& shot : fake_.screenshots())
                if (shot.set_id == set.id) line += " " + shot.attributes["fileName"].get<std::string>();
            out.push_back(line);
        }
        return out;
    }
    // A missing localization gives "(none)", one that has no description gives an empty string.
    std::string description(const std::string& localization) {
        for (const auto& l : fake_.version_localizations())
            if (l.id == localization) return l.attributes.value("description", Json("")).get<std::string>();
        return "(none)";
    }

    // The listing at planning time, against which the manifest written by the run is compared.
    models::AscPullResult remote_;
    // Kept for a test that calls rollback directly, with no job run around it.
    jobs::StoredPublishPlan stored_;
    std::string job_id_;
    test::RowLog rows_;
};

// Only the description differs from the seeded English, so checking the description is enough to
// tell published texts from restored ones.
ListingLocale new_texts() {
    ListingLocale l = test::english();
    l.description = "Tide tables for every coast.";
    return l;
}

// The folder already has a manifest, so the row must pass through rolling_back before the run
// validates, makes its new copy, uploads, deletes the old screenshots and writes the texts.
TEST_F(SetPublish, RestoresThenPublishesAndVerifies) {
    const std::string id = interrupted_job(
        {{new_texts(), "ail-en", "vl-en"}},
        {artifact("en-US", "APP_IPHONE_67", 0, "n0", 60), artifact("en-US", "APP_IPHONE_67", 1, "n1", 61),
         artifact("en-US", "APP_IPHONE_67", 2, "n2", 62)});
    // The queued row changes before the first request and the completed row comes after the last
    // one, so the hook sees neither; the two explicit calls around the run record them.
    observe();
    execute_job(env(), nullptr, db_, root_, id);
    observe();
    // Rows as the fake sees them at each request: the first "validating" row (just before the
    // restore's) and "deleting_existing" at 0.2 (just before the first reservation) send none.
    EXPECT_EQ(rows_.states(), (std::vector<std::string>{
                           "queued validating 0.02 cancellable", "running rolling_back 0.04 recovery", "running validating 0.05 cancellable",
                           "running backing_up 0.12 cancellable recovery",
                           "running reserving 0.25 recovery", "running reserving 0.27 recovery",
                           "running reserving 0.29 recovery", "running deleting_existing 0.68 recovery",
                           "running updating_metadata 0.82 recovery", "running verifying 0.96 recovery",
                           "completed verifying 1.0"}));
    // Two remote and three new: nothing is deleted before the uploads.
    EXPECT_EQ(sets_of("vl-en"), std::vector<std::string>{"APP_IPHONE_67: n0.png n1.png n2.png"});
    EXPECT_EQ(description("vl-en"), "Tide tables for every coast.");
    // The manifest the run wrote, after the fabricated one.
    const auto manifests = rows_.texts();
    // The log stores a text only when it differs from the one before, so two entries mean the "{}"
    // and one manifest by the run, written in a single step.
    ASSERT_EQ(manifests.size(), 2u);
    EXPECT_EQ(manifests.back(), models::pretty_text(remote_));
    // The format is fixed as well: no newline at the end, two spaces of indentation, appId as the
    // first key.
    EXPECT_NE(manifests.back().back(), '\n');
    EXPECT_EQ(manifests.back().substr(0, 16), "{\n  \"appId\": \"1\"");
    EXPECT_FALSE(fs::exists(root_ / id));
}

TEST_F(SetPublish, FailedUploadRollsBackToTheSnapshot) {
    const std::string id = interrupted_job({{new_texts(), "ail-en", "vl-en"}},
                                           {artifact("en-US", "APP_IPHONE_67", 0, "n0", 60)});
    // The restore's two uploads pass; the publish's upload is refused.
    fake_.server().on_request([this](const fakes::RecordedRequest& r) {
        observe();
        // The refusal is set up when the run downloads n0.png. That is after the restore's uploads
        // and before the publish's own; set up earlier, it would hit the restore. The uploads of
        // the later rollback pass, so the refusal is spent on one request.
        if (r.method == "GET" && r.host == fakes::kAscImageHost && r.path == "/render/n0.png")
            fake_.server().script("PUT", "*", Answer::empty(403), fakes::kAscPartHost);
    });
    execute_job(env(), nullptr, db_, root_, id);
    const auto row = *jobs::get(db_, id);
    EXPECT_EQ(row.status, "failed");
    EXPECT_EQ(row.phase, "rolling_back");
    EXPECT_EQ(row.error, "Screenshot part upload failed with HTTP 403; the previous App Store state was restored");
    // The copy stays available even though the rollback succeeded, and the retry below depends on
    // it.
    EXPECT_TRUE(row.recovery_available);
    const auto states = rows_.states();
    // While the rollback runs, the row carries the bare cause. The words about the restored state
    // are added when it has succeeded.
    EXPECT_NE(std::find(states.begin(), states.end(),
                        "running rolling_back 0.9 recovery [Screenshot part upload failed with HTTP 403]"),
              states.end());
    EXPECT_EQ(sets_of("vl-en"), std::vector<std::string>{"APP_IPHONE_67: old0.png old1.png"});
    EXPECT_EQ(description("vl-en"), test::english().description);
    EXPECT_TRUE(fs::exists(root_ / id / kRecoveryManifest));

    // The retry restores from the copy again instead of publishing, and ends the job cancelled.
    ASSERT_TRUE(jobs::retry(db_, id));
    // The first run did download n0.png, so its requests must go before the loop at the end can
    // show that the retry never staged anything.
    fake_.server().clear_log();
    recover_job(env(), db_, root_, id);
    const auto restored = *jobs::get(db_, id);
    EXPECT_EQ(restored.status + " " + restored.phase + " " + json::format_double(restored.progress),
              "cancelled rolling_back 1.0");
    EXPECT_FALSE(restored.recovery_available);
    EXPECT_FALSE(fs::exists(root_ / id));
    EXPECT_EQ(sets_of("vl-en"), std::vector<std::string>{"APP_IPHONE_67: old0.png old1.png"});
    for (const auto& r : fake_.server().requests()) EXPECT_NE(r.path, "/render/n0.png");
}

// The cancel arrives during backing_up, the last phase in which the row is still cancellable; from
// the first reservation on it is not.
TEST_F(SetPublish, CancelWhileBackingUpPublishesNothing) {
    const std::string id = interrupted_job({{new_texts(), "ail-en", "vl-en"}},
                                           {artifact("en-US", "APP_IPHONE_67", 0, "n0", 60)});
    bool cancelled = false;
    std::size_t writes_after_cancel = 0;
    fake_.server().on_request([&](const fakes::RecordedRequest& r) {
        // Checked before the cancel is issued, so the restore's own uploads are not counted.
        if (cancelled && r.method != "GET") ++writes_after_cancel;
        // If the store refused the cancel, the flag would stay false and the check after the run
        // would fail, so this also tests that the row is cancellable here.
        if (!cancelled && r.path == "/render/n0.png") cancelled = jobs::cancel(db_, id).ok();
    });
    execute_job(env(), nullptr, db_, root_, id);
    EXPECT_TRUE(cancelled);
    EXPECT_EQ(writes_after_cancel, 0u);
    EXPECT_EQ(jobs::get(db_, id)->status, "cancelled");
    EXPECT_FALSE(fs::exists(root_ / id));
    EXPECT_EQ(sets_of("vl-en"), std::vector<std::string>{"APP_IPHONE_67: old0.png old1.png"});
}

TEST_F(SetPublish, OrderTenOrMoreIsRefusedBeforeAnyUpload) {
    // Orders count from 0 and a set holds at most 10 screenshots, so 9 is the last valid order and
    // 10 the first refused one. The failed phase is backing_up, so the restore is already over by
    // then.
    const std::string id = interrupted_job({{test::english(), "ail-en", "vl-en"}},
                                           {artifact("en-US", "APP_IPHONE_67", 10, "n10", 60)});
    execute_job(env(), nullptr, db_, root_, id);
    const auto row = *jobs::get(db_, id);
    EXPECT_EQ(row.status + " " + row.phase + " " + row.error.value_or(""),
              "failed backing_up Screenshot order must be between 0 and 9");
    EXPECT_TRUE(row.recovery_available);
    // The folder has artifacts or backups but no manifest: a retry finds the copy incomplete.
    EXPECT_FALSE(fs::exists(root_ / id / kRecoveryManifest));
    ASSERT_TRUE(jobs::retry(db_, id));
    recover_job(env(), db_, root_, id);
    EXPECT_EQ(jobs::get(db_, id)->error, "The local recovery copy is incomplete");
}

// The rollback's request sequence for the edge cases of a copy: a locale the publish added, a set
// that did not exist before, a set deleted meanwhile, texts of a locale outside the request.
TEST_F(SetPublish, RollbackRequestSequence) {
    // German comes without localization ids, as fits a listing that had no German when it was
    // pulled.
    interrupted_job({{new_texts(), "ail-en", "vl-en"},
                     {{"de-DE", "Gezeiten", "", "Gezeitentabellen", "", "", "https://tide.example/de", "", ""},
                      std::nullopt, std::nullopt}},
                    {artifact("en-US", "APP_IPHONE_67", 0, "n0", 60),
                     artifact("en-US", "APP_IPAD_PRO_3GEN_129", 0, "p0", 61)});
    // What the publish left: a German localization, an iPad set, the phone set gone, new texts.
    fake_.add_version_localization({"vl-de", "v1", {{"locale", "de-DE"}}});
    fake_.add_app_info_localization({"ail-de", "ai-1", {{"locale", "de-DE"}, {"name", "Gezeiten"}}});
    fake_.add_screenshot_set({"set-pad", "vl-en", {{"screenshotDisplayType", "APP_IPAD_PRO_3GEN_129"}}});
    // Remove the phone set as if someone deleted it in App Store Connect.
    const AscClient api = client();
    // Sent after the plan was stored, so the recorded state still lists the set and its two
    // screenshots while the server no longer has them.
    ASSERT_TRUE(api.json("DELETE", "/v1/appScreenshotSets/set-67").ok());
    ASSERT_TRUE(api.json("PATCH", "/v1/appStoreVersionLocalizations/vl-fr",
                             Json{{"data", {{"type", "appStoreVersionLocalizations"}, {"id", "vl-fr"},
                                            {"attributes", {{"description", "Changé par le publish."}}}}}})
                    .ok());
    // Drops the DELETE and PATCH above, so that the list below holds the rollback's writes alone.
    fake_.server().clear_log();

    const std::string folder = (root_ / job_id_).string();
    ASSERT_TRUE(rollback(api, stored_, folder).ok());
    std::vector<std::string> writes;
    for (const auto& line : api_log())
        if (line.rfind("GET ", 0) != 0) writes.push_back(line);
    // Each backup takes a POST to reserve and a PATCH to commit, and the relationship PATCH then
    // sets the order in the new set. The image parts go to another host, which api_log leaves out.
    // English gets no text PATCH because nothing changed its texts here.
    EXPECT_EQ(writes, (std::vector<std::string>{
                          "DELETE /v1/appScreenshotSets/set-pad",  // no iPad screenshots before
                          "POST /v1/appScreenshotSets",            // the phone set again, from the backups
                          "POST /v1/appScreenshots", "PATCH /v1/appScreenshots/fake-shot-2",
                          "POST /v1/appScreenshots", "PATCH /v1/appScreenshots/fake-shot-3",
                          "PATCH /v1/appScreenshotSets/fake-set-1/relationships/appScreenshots",
                          "DELETE /v1/appStoreVersionLocalizations/vl-de",  // German was added
                          "DELETE /v1/appInfoLocalizations/ail-de",
                          "PATCH /v1/appStoreVersionLocalizations/vl-fr"}));  // texts outside the request too
    EXPECT_EQ(sets_of("vl-en"), std::vector<std::string>{"APP_IPHONE_67: old0.png old1.png"});
    EXPECT_EQ(description("vl-en"), test::english().description);
    EXPECT_EQ(description("vl-fr"), french().description);
    // The localization itself has gone, not just its description.
    EXPECT_EQ(description("vl-de"), "(none)");
}

// Screenshots in the set, new artifacts, and the deletions expected before and after the first
// reservation. Before is what exceeds 10, after is the rest of the old ones: 8 and 5 make 13, so 3
// go first and 5 later.
struct RoomCase {
    int remote, fresh, deleted_before, deleted_after;
};

class SetRoom : public SetPublish, public ::testing::WithParamInterface<RoomCase> {};

// A set never holds more than 10 screenshots: the oldest make room before the uploads, the rest go
// after them.
TEST_P(SetRoom, DeletesBeforeAndAfterTheUploads) {
    const RoomCase c = GetParam();
    // Starts at 2 because the fixture has already added old0 and old1, so a case needs at least
    // two remote screenshots.
    for (int i = 2; i < c.remote; ++i) add_shot("old" + std::to_string(i), "set-67", 30 + i);
    std::vector<PublishArtifactInput> artifacts;
    for (int i = 0; i < c.fresh; ++i)
        artifacts.push_back(artifact("en-US", "APP_IPHONE_67", static_cast<std::uint64_t>(i), "n" + std::to_string(i), 60 + i));
    const std::string id = interrupted_job({{test::english(), "ail-en", "vl-en"}}, artifacts);
    execute_job(env(), nullptr, db_, root_, id);
    ASSERT_EQ(jobs::get(db_, id)->status, "completed") << jobs::get(db_, id)->error.value_or("");

    // The publish's own requests begin after the last staged download.
    const auto requests = fake_.server().requests();
    // The restore deletes and uploads screenshots too. Counting from the last /render/ download
    // leaves its requests out.
    std::size_t at = 0;
    for (std::size_t i = 0; i < requests.size(); ++i)
        if (requests[i].path.starts_with("/render/")) at = i;
    int before = 0, after = 0;
    bool uploading = false;
    for (std::size_t i = at; i < requests.size(); ++i) {
        const auto& r = requests[i];
        // The first reservation divides the count: deletions up to here made room, later ones
        // clear what is left of the old set.
        if (r.method == "POST" && r.path == "/v1/appScreenshots") uploading = true;
        if (r.method == "DELETE" && r.path.starts_with("/v1/appScreenshots/")) ++(uploading ? after : before);
    }
    EXPECT_EQ(before, c.deleted_before);
    EXPECT_EQ(after, c.deleted_after);
    // Comparing the whole line checks the order of the new screenshots and that no old one
    // remains.
    std::string names = "APP_IPHONE_67:";
    for (int i = 0; i < c.fresh; ++i) names += " n" + std::to_string(i) + ".png";
    EXPECT_EQ(sets_of("vl-en"), std::vector<std::string>{names});
}

// The cases are below the limit (4 + 3 = 7), over it by 3 (8 + 5 = 13), and full on both sides,
// where the whole set must go first.
INSTANTIATE_TEST_SUITE_P(Cases, SetRoom,
                         ::testing::Values(RoomCase{4, 3, 0, 4}, RoomCase{8, 5, 3, 5}, RoomCase{10, 10, 10, 0}),
                         [](const auto& info) {
                             // gtest allows no spaces or punctuation in these names, so they are
                             // built from the counts, as in 8RemoteAnd5New.
                             return std::to_string(info.param.remote) + "RemoteAnd" + std::to_string(info.param.fresh) +
                                    "New";
                         });

TEST(SafeName, KeepsLettersDigitsAndHyphens) {
    EXPECT_EQ(safe_name("en-US"), "en-US");
    EXPECT_EQ(safe_name("APP_IPHONE_67"), "APP_IPHONE_67");
    EXPECT_EQ(safe_name("zh-Hans/CN"), "zh-Hans_CN");
    // Replacement goes by character and not by byte: é takes two bytes in UTF-8 and the emoji
    // four, yet the result is two underscores.
    EXPECT_EQ(safe_name("é😀"), "__");
    EXPECT_EQ(safe_name("a.b c"), "a_b_c");
    // The slash in the locale must not reach the file name, where it would point into a subfolder.
    models::RemoteScreenshot shot;
    shot.locale = "pt/BR";
    shot.display_type = "APP_IPHONE_67";
    shot.order = 3;
    EXPECT_EQ(backup_name(shot), "backup-pt_BR-APP_IPHONE_67-3.png");
}

}  // namespace
}  // namespace talvoy::asc
