/*
 * Runs the job operations against the store that StoreTest provides and checks results through get
 * or raw SQL. Time moves only when a test advances the clock, so expiry and timestamps are
 * compared to the exact millisecond. States that the operations would not reach by themselves are
 * set through update or written directly as SQL. Refused operations are checked by their exact
 * sentence and often also by comparing the rows before and after.
 */
#include "jobs/build_uploads.h"
#include "jobs/native_jobs.h"
#include "jobs/test_support.h"

namespace talvoy::jobs {
namespace {

using testing::StoreTest;

// db_, clock_ and the SQL helpers sql, value and rows are inherited from StoreTest.
class NativeJobsTest : public StoreTest {
protected:
    // The life of the plan is counted from the test clock: the default is 15 minutes, and 0 gives
    // a plan that is already expired. EXPECT is used because ASSERT needs a function that returns
    // void. The id comes back so that the call can sit inside create.
    std::string saved_plan(const std::string& id, std::int64_t expires_in_ms = 900'000) {
        auto saved = save_plan(db_, plan_record(id, clock_.now_ms() + expires_in_ms));
        EXPECT_TRUE(saved.ok()) << saved.error();
        return id;
    }

    // Each call saves a plan of its own. GoogleTest builds a new fixture for each test, so the
    // first job of a test belongs to "plan-1". After a failed create an empty job is returned,
    // which avoids reading a value that is not there.
    NativeJob new_job() {
        auto job = create(db_, saved_plan("plan-" + std::to_string(++plans_)));
        EXPECT_TRUE(job.ok()) << job.error();
        return job.ok() ? *job : NativeJob{};
    }

    // update does not look at the current state, so this can set pairs such as "completed" and
    // still cancellable. A failed ASSERT leaves only this helper, not the calling test.
    void set_state(const std::string& id, std::string_view status, bool cancellable) {
        ASSERT_TRUE(update(db_, id, status, "uploading", 0.5, cancellable, std::nullopt, true).ok());
    }

    int plans_ = 0;
};

TEST_F(NativeJobsTest, NewJobReadsBackQueuedWithItsPlanReference) {
    auto created = create(db_, saved_plan("plan-a"));
    ASSERT_TRUE(created.ok()) << created.error();
    auto job = get(db_, created->id);
    ASSERT_TRUE(job.ok()) << job.error();
    // Comparing whole jobs catches a mismatch between the column order of the INSERT and that of
    // the SELECT.
    EXPECT_EQ(*job, *created);
    EXPECT_EQ(job->type, "asc_publish");
    EXPECT_EQ(job->status, "queued");
    EXPECT_EQ(job->phase, "validating");
    EXPECT_DOUBLE_EQ(job->progress, 0.02);
    EXPECT_EQ(job->retry_count, 0u);
    EXPECT_TRUE(job->cancellable);
    EXPECT_FALSE(job->recovery_available);
    // A job without an error omits the key from its JSON.
    EXPECT_FALSE(models::to_json(*job).contains("error"));
    EXPECT_EQ(job->created_at, testing::kStartMs);
    EXPECT_EQ(job->updated_at, job->created_at);
    // A UUID in text form has 32 hex digits and 4 hyphens.
    EXPECT_EQ(job->id.size(), 36u);

    EXPECT_EQ(plan_id_for_job(db_, job->id).value_or(""), "plan-a");
    // A plan is not used up by its first job. The two jobs differ in id but carry the same payload
    // text, hence one distinct value.
    auto second = create(db_, "plan-a");
    ASSERT_TRUE(second.ok());
    EXPECT_NE(second->id, job->id);
    EXPECT_EQ(value("SELECT count(DISTINCT payload) FROM native_jobs"), "1");
}

TEST_F(NativeJobsTest, PlanExpiringThisMillisecondIsExpired) {
    // The first plan expires at the current millisecond and the second one later. Since expires_at
    // must be greater than now, "now" is refused at once, and "later" works until the clock moves
    // by 1.
    saved_plan("now", 0);
    saved_plan("later", 1);
    EXPECT_EQ(create(db_, "now").error(), "Publish plan expired; refresh the remote diff");
    EXPECT_EQ(create(db_, "unknown").error(), "Publish plan expired; refresh the remote diff");
    EXPECT_TRUE(create(db_, "later").ok());
    clock_.advance(base::Millis(1));
    EXPECT_EQ(create(db_, "later").error(), "Publish plan expired; refresh the remote diff");
    // The tables are separate: an App Store plan does not back a Google Play job.
    EXPECT_EQ(create_play(db_, "later").error(), "Publish plan expired; refresh the remote diff");
}

TEST_F(NativeJobsTest, GooglePlayJobAndInvalidStoredPlan) {
    StoredPlayPublishPlan play{plan_record("play-1", testing::kStartMs + 1000)};
    ASSERT_TRUE(save_play_plan(db_, play).ok());
    auto job = create_play(db_, "play-1");
    ASSERT_TRUE(job.ok()) << job.error();
    EXPECT_EQ(job->type, "play_publish");

    // The expires_at column lies far ahead, so the row passes the expiry query and the refusal has
    // to come from parsing the stored text.
    sql("INSERT INTO asc_publish_plans VALUES ('broken', '{\"plan\":{\"id\":\"broken\",\"expiresAt\":1}}', "
        "9999999999999, 1)");
    EXPECT_EQ(create(db_, "broken").error(), "Stored publish plan is invalid");
    // The one row is the Google Play job; the refused create added none.
    EXPECT_EQ(value("SELECT count(*) FROM native_jobs"), "1");
}

TEST_F(NativeJobsTest, UpdateClampsProgressAndIgnoresUnknownIds) {
    const auto job = new_job();
    struct Case {
        double given;
        double stored;
    };
    // One value below the range, one above it and one inside, which must come back unchanged.
    for (const Case c : {Case{-0.5, 0.0}, Case{1.7, 1.0}, Case{0.25, 0.25}}) {
        ASSERT_TRUE(update(db_, job.id, "running", "uploading", c.given, false, "oops", true).ok());
        auto read = get(db_, job.id);
        ASSERT_TRUE(read.ok());
        EXPECT_DOUBLE_EQ(read->progress, c.stored) << c.given;
    }
    // Moving the clock separates the two timestamps: updated_at must follow to +250 while
    // created_at stays at the start.
    clock_.advance(base::Millis(250));
    ASSERT_TRUE(update(db_, job.id, "failed", "verifying", 1, false, "Remote said no", false).ok());
    auto read = get(db_, job.id);
    EXPECT_EQ(read->status, "failed");
    EXPECT_EQ(read->error.value_or(""), "Remote said no");
    EXPECT_EQ(read->created_at, testing::kStartMs);
    EXPECT_EQ(read->updated_at, testing::kStartMs + 250);
    // The payload survives the updates, so the job still leads to its plan.
    EXPECT_EQ(plan_id_for_job(db_, job.id).value_or(""), "plan-1");

    // update reports success for an unknown id, so only a comparison of the whole table shows that
    // nothing was written.
    const auto before = rows("SELECT * FROM native_jobs");
    EXPECT_TRUE(update(db_, "no-such-job", "running", "x", 0.5, true, std::nullopt, false).ok());
    EXPECT_EQ(rows("SELECT * FROM native_jobs"), before);
}

TEST_F(NativeJobsTest, CancelOnlyWhileCancellableAndUnfinished) {
    const auto queued = new_job();
    // The stale error and the recovery flag are set first, so the checks below can tell what a
    // cancel clears from what it keeps.
    ASSERT_TRUE(update(db_, queued.id, "queued", "validating", 0.3, true, "stale", true).ok());
    clock_.advance(base::Millis(5));
    auto cancelled = cancel(db_, queued.id);
    ASSERT_TRUE(cancelled.ok()) << cancelled.error();
    EXPECT_EQ(cancelled->status, "cancelled");
    EXPECT_FALSE(cancelled->cancellable);
    EXPECT_FALSE(cancelled->error.has_value());
    EXPECT_EQ(cancelled->phase, "validating");
    EXPECT_DOUBLE_EQ(cancelled->progress, 0.3);
    EXPECT_TRUE(cancelled->recovery_available);
    EXPECT_EQ(cancelled->updated_at, testing::kStartMs + 5);
    EXPECT_TRUE(is_cancelled(db_, queued.id));

    struct Case {
        const char* status;
        bool cancellable;
    };
    // Each case breaks one condition only: "running" is refused for its flag, and the other three
    // for their status although the flag still allows a cancel.
    for (const Case c : {Case{"running", false}, Case{"completed", true}, Case{"failed", true}, Case{"cancelled", true}}) {
        const auto job = new_job();
        set_state(job.id, c.status, c.cancellable);
        const auto before = rows("SELECT * FROM native_jobs WHERE id = '" + job.id + "'");
        EXPECT_EQ(cancel(db_, job.id).error(), "This job can no longer be cancelled") << c.status;
        EXPECT_EQ(rows("SELECT * FROM native_jobs WHERE id = '" + job.id + "'"), before) << c.status;
    }
    // A job that does not exist has its own sentence, so it is not mistaken for one that is too
    // late to cancel.
    EXPECT_EQ(cancel(db_, "missing").error(), "Job not found");
    EXPECT_FALSE(is_cancelled(db_, "missing"));
}

TEST_F(NativeJobsTest, RunningWritesNeverOverwriteACancel) {
    const auto job = new_job();
    // The same kind of write is made before and after a cancel: the first must land and the second
    // must not.
    auto written = update_unless_cancelled(db_, job.id, "running", "editing", 0.2, true, std::nullopt);
    ASSERT_TRUE(written.ok()) << written.error();
    EXPECT_TRUE(*written);
    EXPECT_EQ(get(db_, job.id)->status, "running");
    ASSERT_TRUE(cancel(db_, job.id).ok());
    const auto before = rows("SELECT * FROM native_jobs WHERE id = '" + job.id + "'");
    written = update_unless_cancelled(db_, job.id, "running", "uploading", 0.4, false, std::nullopt);
    // Losing to a cancel is a successful call that answers false, not a failure.
    ASSERT_TRUE(written.ok());
    EXPECT_FALSE(*written);
    EXPECT_EQ(rows("SELECT * FROM native_jobs WHERE id = '" + job.id + "'"), before);
    // An unknown id gives the same false, so the answer alone does not prove a cancel.
    EXPECT_FALSE(*update_unless_cancelled(db_, "missing", "running", "editing", 0.2, true, std::nullopt));
    // A failure write still lands on a cancelled job.
    ASSERT_TRUE(update(db_, job.id, "failed", "editing", 1.0, false, "boom", false).ok());
    EXPECT_EQ(get(db_, job.id)->status, "failed");
}

TEST_F(NativeJobsTest, RetryRequeuesOnlyFailedJobs) {
    const auto job = new_job();
    // Written as SQL because update cannot set retry_count. Starting from 2 shows that retry adds
    // one and does not just store 1.
    sql("UPDATE native_jobs SET status = 'failed', phase = 'uploading', progress = 0.7, retry_count = 2, "
        "cancellable = 0, error = 'Network down', recovery_available = 1 WHERE id = '" + job.id + "'");
    clock_.advance(base::Millis(9));
    auto retried = retry(db_, job.id);
    ASSERT_TRUE(retried.ok()) << retried.error();
    EXPECT_EQ(retried->status, "queued");
    EXPECT_EQ(retried->phase, "validating");
    EXPECT_DOUBLE_EQ(retried->progress, 0.02);
    EXPECT_EQ(retried->retry_count, 3u);
    EXPECT_TRUE(retried->cancellable);
    EXPECT_FALSE(retried->error.has_value());
    // retry clears the error but leaves the recovery flag as it was.
    EXPECT_TRUE(retried->recovery_available);
    EXPECT_EQ(retried->created_at, job.created_at);
    EXPECT_EQ(retried->updated_at, testing::kStartMs + 9);

    // These jobs are all cancellable, so the status alone causes the refusal.
    for (const char* status : {"queued", "running", "waiting", "completed", "cancelled"}) {
        const auto other = new_job();
        set_state(other.id, status, true);
        EXPECT_EQ(retry(db_, other.id).error(), "Only failed jobs can be retried") << status;
        EXPECT_EQ(get(db_, other.id)->retry_count, 0u);
    }
    EXPECT_EQ(retry(db_, "missing").error(), "Job not found");
}

TEST_F(NativeJobsTest, ListKeepsTheNewestHundredAndResumableIsOldestFirst) {
    // An empty store gives empty lists, not failures.
    EXPECT_TRUE(list(db_)->empty());
    EXPECT_TRUE(resumable_ids(db_)->empty());
    saved_plan("p");
    std::vector<std::string> ids;
    for (int i = 0; i < 150; ++i) {
        // One millisecond per job gives each its own created_at. The 150 steps stay far inside the
        // plan's 15 minutes, so the plan does not expire on the way.
        clock_.advance(base::Millis(1));
        ids.push_back(create(db_, "p")->id);
    }
    auto listed = list(db_);
    ASSERT_TRUE(listed.ok()) << listed.error();
    // Of the jobs 0 to 149 the newest hundred are 149 down to 50.
    ASSERT_EQ(listed->size(), 100u);
    EXPECT_EQ(listed->front().id, ids[149]);
    EXPECT_EQ(listed->back().id, ids[50]);

    const char* statuses[] = {"completed", "running", "failed", "waiting", "cancelled", "queued"};
    // The statuses repeat every six jobs, and those at remainders 1, 3 and 5 are resumable: half
    // of 150, which is 75. Job 149 has remainder 5, is "queued" and so comes last. The updates
    // leave created_at alone, so the order of creation still holds.
    for (std::size_t i = 0; i < ids.size(); ++i) {
        ASSERT_TRUE(update(db_, ids[i], statuses[i % 6], "x", 0, true, std::nullopt, false).ok());
    }
    auto resumable = resumable_ids(db_);
    ASSERT_TRUE(resumable.ok());
    ASSERT_EQ(resumable->size(), 75u);
    EXPECT_EQ((*resumable)[0], ids[1]);
    EXPECT_EQ((*resumable)[1], ids[3]);
    EXPECT_EQ((*resumable)[2], ids[5]);
    EXPECT_EQ(resumable->back(), ids[149]);
}

TEST_F(NativeJobsTest, UnreadableRowsGiveDecodeFailures) {
    const auto job = new_job();
    // One more than the largest 32-bit value; a plain cast would turn it into 0 and hide the
    // problem.
    sql("UPDATE native_jobs SET retry_count = 4294967296 WHERE id = '" + job.id + "'");
    EXPECT_EQ(get(db_, job.id).error(), "Could not read job");
    EXPECT_EQ(list(db_).error(), "Could not decode jobs");
    // A job that cannot be read does not count as cancelled.
    EXPECT_FALSE(is_cancelled(db_, job.id));
    // A start-up that cannot read the job still finds its id.
    EXPECT_EQ(resumable_ids(db_).value_or({}), std::vector<std::string>{job.id});
}

TEST_F(NativeJobsTest, PayloadThatIsNotAPlanReference) {
    struct Case {
        const char* payload;
        const char* failure;
    };
    // In order: a value that is not a string, text that is not JSON, an array instead of an
    // object, a missing key, and a key given twice.
    const Case cases[] = {
        {R"({"planId":42})", "Job payload is invalid"},
        {"not json", "Job payload is invalid"},
        {R"(["plan"])", "Job payload is invalid"},
        {R"({"other":"x"})", "Job payload is invalid"},
        {R"({"planId":"a","planId":"b"})", "Job payload is invalid"},
    };
    const auto job = new_job();
    for (const auto& c : cases) {
        sql("UPDATE native_jobs SET payload = '" + std::string(c.payload) + "' WHERE id = '" + job.id + "'");
        EXPECT_EQ(plan_id_for_job(db_, job.id).error(), c.failure) << c.payload;
    }
    // Without a row there is no payload to judge, so the read failure is reported instead.
    EXPECT_EQ(plan_id_for_job(db_, "unknown").error(), "Could not read job payload");
}

TEST_F(NativeJobsTest, BuildUploadJobIsAllOrNothing) {
    json::Json record = json::Json::object();
    record["kind"] = "ios";
    record["path"] = "/tmp/a.ipa";
    auto upload = save_build_upload(db_, record);
    ASSERT_TRUE(upload.ok());
    auto job = create_build_upload_job(db_, *upload, kAscBuildUpload);
    ASSERT_TRUE(job.ok()) << job.error();
    EXPECT_EQ(job->phase, "uploading_build");
    EXPECT_EQ(job->status, "queued");
    EXPECT_EQ(*get(db_, job->id), *job);
    // The upload id is stored where a publishing job keeps its plan id.
    EXPECT_EQ(plan_id_for_job(db_, job->id).value_or(""), *upload);

    EXPECT_EQ(create_build_upload_job(db_, "missing", kAscBuildUpload).error(), "The upload was not found");
    // This upload exists but its text does not parse, so the load refuses it with a different
    // sentence than for a missing one.
    sql("INSERT INTO build_uploads VALUES ('bad', 'not json', 1)");
    EXPECT_EQ(create_build_upload_job(db_, "bad", kPlayBundleUpload).error(), "The stored upload is invalid");
    EXPECT_EQ(value("SELECT count(*) FROM native_jobs"), "1");

    // A job insert that fails inside the transaction leaves neither the upload nor a job that
    // would run at the next start.
    sql("CREATE TRIGGER refuse_jobs BEFORE INSERT ON native_jobs BEGIN SELECT RAISE(ABORT, 'no'); END");
    // The trigger stops only the job insert, which runs after the upload insert. The upload row is
    // therefore already written when the failure comes, and the rollback has to remove it.
    auto started = start_build_upload(db_, record, kPlayBundleUpload);
    ASSERT_FALSE(started.ok());
    EXPECT_EQ(started.error(), "Could not persist publish job");
    EXPECT_EQ(create_build_upload_job(db_, *upload, kAscBuildUpload).error(), "Could not persist publish job");
    // The two rows are the upload saved at the top and "bad"; a third would be left over from the
    // failed start.
    EXPECT_EQ(value("SELECT count(*) FROM build_uploads"), "2");
    EXPECT_EQ(value("SELECT count(*) FROM native_jobs"), "1");
    EXPECT_EQ(resumable_ids(db_)->size(), 1u);

    // The same call succeeds once the trigger is gone, so the failed attempts left no lock behind
    // that blocks later writes.
    sql("DROP TRIGGER refuse_jobs");
    started = start_build_upload(db_, record, kPlayBundleUpload);
    ASSERT_TRUE(started.ok()) << started.error();
    EXPECT_EQ(started->job.type, "play_bundle_upload");
    EXPECT_EQ(started->job.phase, "uploading_build");
    // Both sides are compared as compact text to show that the stored record comes back with the
    // same content.
    EXPECT_EQ(json::compact(*load_build_upload(db_, started->upload_id)), json::compact(record));
    EXPECT_EQ(plan_id_for_job(db_, started->job.id).value_or(""), started->upload_id);
}

}  // namespace
}  // namespace talvoy::jobs
