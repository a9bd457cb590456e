// Stored plans, build uploads and published screenshot sources.
#include "jobs/build_uploads.h"
#include "jobs/native_jobs.h"
#include "jobs/published_screenshots.h"
#include "jobs/test_support.h"

namespace talvoy::jobs {
namespace {

using testing::StoreTest;

using PlansTest = StoreTest;

// The second save happens at kStartMs + 100 with an expiry of kStartMs + 50, so the plan is
// already 50 ms past its expiry when it is loaded. Loading must still work, while creating a job
// from it must fail.
TEST_F(PlansTest, SaveReplacesWholeRowAndLoadIgnoresExpiry) {
    auto first = plan_record("plan-1", testing::kStartMs + 10);
    ASSERT_TRUE(save_plan(db_, first).ok());
    clock_.advance(base::Millis(100));
    auto second = plan_record("plan-1", testing::kStartMs + 50);
    // A changed input shows that the payload is replaced along with the columns.
    second.input["projectId"] = "project-2";
    ASSERT_TRUE(save_plan(db_, second).ok());
    // A single row must remain, and its created_at is the time of the second save, which tells a
    // full replacement from an update that keeps the old value.
    EXPECT_EQ(rows("SELECT id, payload, expires_at, created_at FROM asc_publish_plans"),
              (std::vector<std::vector<std::string>>{
                  {"plan-1", json::compact(to_json(second)), std::to_string(testing::kStartMs + 50),
                   std::to_string(testing::kStartMs + 100)}}));

    auto loaded = load_plan_for_job(db_, "plan-1");
    ASSERT_TRUE(loaded.ok()) << loaded.error();
    EXPECT_EQ(json::compact(to_json(*loaded)), json::compact(to_json(second)));
    EXPECT_EQ(loaded->plan_id(), "plan-1");
    EXPECT_EQ(create(db_, "plan-1").error(), "Publish plan expired; refresh the remote diff");

    EXPECT_EQ(load_plan_for_job(db_, "unknown").error(), "The persisted publish plan is missing");
    // The id exists in the App Store table only, so finding it here would mean that the two tables
    // are mixed up.
    EXPECT_EQ(load_play_plan_for_job(db_, "plan-1").error(), "The persisted publish plan is missing");
}

TEST_F(PlansTest, StoredRecordMustHoldAllThreeMembers) {
    struct Case {
        const char* payload;
        bool loads;
    };
    // Unknown members are ignored, but a missing or repeated one fails. The header inside the plan
    // is checked too: it needs expiresAt, and an operation holding nothing but an id is refused.
    // The last case passes because the outer record may be an array in the order plan, input,
    // remote, as long as the plan in it is an object.
    const Case cases[] = {
        {R"({"plan":{"id":"x","expiresAt":1},"input":{}})", false},
        {R"({"plan":{"id":"x","expiresAt":1},"input":{},"remote":{},"extra":1})", true},
        {R"({"plan":{"id":"x","expiresAt":1},"input":{},"remote":{},"remote":{}})", false},
        {R"({"plan":{"id":"x"},"input":{},"remote":{}})", false},
        {R"({"plan":{"id":"x","expiresAt":1,"operations":[{"id":"o"}]},"input":{},"remote":{}})", false},
        {R"(not json)", false},
        {R"([{"id":"x","expiresAt":1},{},{}])", true},
    };
    for (const auto& c : cases) {
        // Written with plain SQL because save_plan and save_play_plan would refuse a bad header
        // before it reached the table.
        sql("INSERT OR REPLACE INTO play_publish_plans VALUES ('x', '" + std::string(c.payload) + "', 1, 1)");
        auto loaded = load_play_plan_for_job(db_, "x");
        EXPECT_EQ(loaded.ok(), c.loads) << c.payload;
        if (!c.loads) {
            EXPECT_EQ(loaded.error(), "Stored publish plan is invalid") << c.payload;
        }
    }
    // SQLite keeps a blob as a blob even in a TEXT column, so the row is found but has no text to
    // parse. That gives the read failure, not the invalid-plan text.
    sql("INSERT INTO asc_publish_plans VALUES ('blob', x'00', 1, 1)");
    EXPECT_EQ(load_plan_for_job(db_, "blob").error(), "Could not read publish plan");
}

using BuildUploadsTest = StoreTest;

// The members are deliberately not in alphabetical order, at both levels, so a JSON type that
// sorts its keys would fail the comparison of the compact text.
TEST_F(BuildUploadsTest, RecordsKeepTheirMemberOrder) {
    auto record = json::parse(R"({"zeta":1,"alpha":{"b":2,"a":1},"path":"/x.aab"})");
    ASSERT_TRUE(record.ok());
    auto first = save_build_upload(db_, *record);
    auto second = save_build_upload(db_, *record);
    ASSERT_TRUE(first.ok() && second.ok());
    // Saving equal content twice must give two uploads with separate ids.
    EXPECT_NE(*first, *second);
    EXPECT_EQ(first->size(), 36u);
    EXPECT_EQ(json::compact(*load_build_upload(db_, *first)), R"({"zeta":1,"alpha":{"b":2,"a":1},"path":"/x.aab"})");

    auto changed = *record;
    changed["remoteId"] = "r-1";
    clock_.advance(base::Millis(10));
    ASSERT_TRUE(update_build_upload(db_, *first, changed).ok());
    EXPECT_EQ(load_build_upload(db_, *first)->at("remoteId"), "r-1");
    // The clock moved on by 10 ms before the update, so the start time here proves that an update
    // leaves created_at alone.
    EXPECT_EQ(value("SELECT created_at FROM build_uploads WHERE id = '" + *first + "'"),
              std::to_string(testing::kStartMs));

    const auto before = rows("SELECT * FROM build_uploads ORDER BY id");
    // Updating an id that does not exist reports success, yet it must neither add a row nor touch
    // the others.
    EXPECT_TRUE(update_build_upload(db_, "unknown", changed).ok());
    EXPECT_EQ(rows("SELECT * FROM build_uploads ORDER BY id"), before);

    EXPECT_EQ(load_build_upload(db_, "unknown").error(), "The upload was not found");
    sql("INSERT INTO build_uploads VALUES ('bad', '{oops', 1)");
    EXPECT_EQ(load_build_upload(db_, "bad").error(), "The stored upload is invalid");
}

using PublishedScreenshotsTest = StoreTest;

// Covers a project with no rows, a checksum recorded twice, and the same checksum in two projects.
TEST_F(PublishedScreenshotsTest, OneSourcePerProjectAndChecksum) {
    auto none = published_screenshot_sources(db_, "p1");
    ASSERT_TRUE(none.ok()) << none.error();
    EXPECT_TRUE(none->empty());
    ASSERT_TRUE(record_published_screenshot(db_, "p1", "md5-a", "design-1").ok());
    ASSERT_TRUE(record_published_screenshot(db_, "p1", "md5-a", "design-2").ok());
    ASSERT_TRUE(record_published_screenshot(db_, "p1", "md5-b", "design-3").ok());
    ASSERT_TRUE(record_published_screenshot(db_, "p2", "md5-a", "design-9").ok());

    auto p1 = published_screenshot_sources(db_, "p1");
    ASSERT_TRUE(p1.ok());
    EXPECT_EQ(*p1, (std::unordered_map<std::string, std::string>{{"md5-a", "design-2"}, {"md5-b", "design-3"}}));
    EXPECT_EQ(*published_screenshot_sources(db_, "p2"),
              (std::unordered_map<std::string, std::string>{{"md5-a", "design-9"}}));
    // Four calls leave three rows, because the second "md5-a" of p1 replaced the first.
    EXPECT_EQ(value("SELECT count(*) FROM asc_published_screenshots"), "3");

    // The blob x'41' is the byte of the letter A, but SQLite does not turn it into text, so the
    // read must fail instead of returning it as a hash.
    sql("INSERT INTO asc_published_screenshots VALUES ('p3', 'c', x'41', 1)");
    EXPECT_EQ(published_screenshot_sources(db_, "p3").error(), "Could not read published screenshots");
}

}  // namespace
}  // namespace talvoy::jobs
