/*
 * Checks the JSON answers and error texts of the commands against a real jobs file. The fixture
 * creates jobs through the store's own functions and forces them into a wanted status. Its
 * recorder stands in for the executor, so a test can see whether a retry would have started a job
 * and with which arguments.
 */
#include <vector>

#include "jobs/commands.h"
#include "jobs/native_jobs.h"
#include "jobs/test_support.h"

namespace talvoy::jobs {
namespace {

using testing::StoreTest;

class CommandsTest : public StoreTest {
protected:
    struct Started {
        std::string type;
        std::string job_id;
        bool recovery = false;
    };

    // The callback holds `this`, so it must not be used after the fixture is gone.
    commands::RestartJob recorder() {
        return [this](std::string type, std::string job_id, bool recovery) {
            started_.push_back({type, job_id, recovery});
        };
    }

    // Saves a plan, creates a job from it and then writes the wanted status straight over it. The
    // job is left not cancellable, with an error text and a recovery copy, whatever the status.
    NativeJob job_in(std::string_view status, std::string_view type = kAscPublish) {
        const auto stored = plan_record("plan", clock_.now_ms() + 1000);
        // Starts as a failure because each branch assigns it; the check below prints the text if
        // creation went wrong.
        Result<NativeJob> job = fail("not created");
        if (type == kPlayPublish) {
            EXPECT_TRUE(save_play_plan(db_, StoredPlayPublishPlan{stored}).ok());
            job = create_play(db_, "plan");
        } else {
            EXPECT_TRUE(save_plan(db_, stored).ok());
            job = create(db_, "plan");
        }
        EXPECT_TRUE(job.ok()) << job.error();
        EXPECT_TRUE(update(db_, job->id, status, "uploading", 0.6, false, "Earlier failure", true).ok());
        // This is the job as created, before the update above, so its status and error are out of
        // date. The tests use its id.
        return *job;
    }

    std::vector<Started> started_;
};

TEST_F(CommandsTest, ListJobsAnswersAnArrayNewestFirst) {
    auto empty = commands::list_jobs(db_);
    ASSERT_TRUE(empty.ok());
    EXPECT_EQ(json::compact(*empty), "[]");
    const auto first = job_in("running");
    // One millisecond apart gives the two jobs different creation times, so newest first has a
    // single right order.
    clock_.advance(base::Millis(1));
    const auto second = job_in("queued");
    auto listed = commands::list_jobs(db_);
    ASSERT_TRUE(listed.ok());
    ASSERT_EQ(listed->size(), 2u);
    EXPECT_EQ((*listed)[0]["id"], second.id);
    EXPECT_EQ((*listed)[1]["id"], first.id);
    EXPECT_EQ((*listed)[1]["error"], "Earlier failure");
}

TEST_F(CommandsTest, CancelJobAnswersTheChangedJobOrTheStoreText) {
    const auto job = job_in("queued");
    // job_in leaves the job not cancellable, so it is updated again with the flag set and the
    // error cleared.
    ASSERT_TRUE(update(db_, job.id, "queued", "validating", 0.02, true, std::nullopt, false).ok());
    auto cancelled = commands::cancel_job(db_, {job.id});
    ASSERT_TRUE(cancelled.ok()) << cancelled.error();
    EXPECT_EQ((*cancelled)["status"], "cancelled");
    EXPECT_EQ((*cancelled)["cancellable"], false);
    // The first cancel cleared the cancellable flag, so a second one is refused and not repeated
    // silently.
    EXPECT_EQ(commands::cancel_job(db_, {job.id}).error(), "This job can no longer be cancelled");
    EXPECT_EQ(commands::cancel_job(db_, {""}).error(), "Job not found");
}

TEST_F(CommandsTest, RetryJobRestartsOnlyAFailedJob) {
    const auto completed = job_in("completed");
    EXPECT_EQ(commands::retry_job(db_, {completed.id}, recorder()).error(), "Only failed jobs can be retried");
    EXPECT_EQ(commands::retry_job(db_, {"missing"}, recorder()).error(), "Job not found");
    EXPECT_TRUE(started_.empty());

    // Whatever the plan's expiry: the job already exists, so it runs again.
    const auto failed = job_in("failed", kPlayPublish);
    // The plan was given a time 1,000 ms ahead, and the clock now goes 3,600,000 ms forward, far
    // beyond it.
    clock_.advance(base::Millis(3'600'000));
    auto retried = commands::retry_job(db_, {failed.id}, recorder());
    ASSERT_TRUE(retried.ok()) << retried.error();
    EXPECT_EQ((*retried)["status"], "queued");
    EXPECT_EQ((*retried)["retryCount"], 1);
    EXPECT_EQ((*retried)["recoveryAvailable"], true);
    // The requeue drops "Earlier failure", and the member is left out of the JSON altogether, not
    // written as null.
    EXPECT_FALSE(retried->contains("error"));
    ASSERT_EQ(started_.size(), 1u);
    EXPECT_EQ(started_[0].type, "play_publish");
    EXPECT_EQ(started_[0].job_id, failed.id);
    EXPECT_TRUE(started_[0].recovery);  // the flag the job had before the requeue

    // A second retry while the first run has not failed again starts nothing.
    EXPECT_EQ(commands::retry_job(db_, {failed.id}, recorder()).error(), "Only failed jobs can be retried");
    EXPECT_EQ(started_.size(), 1u);
}

TEST_F(CommandsTest, BindingCommandsAnswerNullOrTheCredential) {
    EXPECT_EQ(json::compact(*commands::get_asc_project_credential(db_, {"p"})), "null");
    // ASC bindings take a credential with any prefix, here even a Play one, unlike the Play and ad
    // bindings below.
    EXPECT_EQ(json::compact(*commands::bind_asc_project(db_, {"p", "google_play:x"})), "null");
    EXPECT_EQ(json::compact(*commands::get_asc_project_credential(db_, {"p"})), "\"google_play:x\"");

    EXPECT_EQ(commands::bind_play_project(db_, {"p", "asc:1"}).error(), "Invalid Google Play credential");
    // The refused bind must leave no row behind, so the look-up still answers null.
    EXPECT_EQ(json::compact(*commands::get_play_project_credential(db_, {"p"})), "null");
    EXPECT_TRUE(commands::bind_play_project(db_, {"p", "google_play:"}).ok());
    EXPECT_EQ(json::compact(*commands::get_play_project_credential(db_, {"p"})), "\"google_play:\"");

    EXPECT_EQ(commands::bind_apple_ads_project(db_, {"p", "google_ads:1"}).error(), "Invalid ad network credential");
    EXPECT_EQ(json::compact(*commands::bind_apple_ads_project(db_, {"p", "apple_ads:1"})), "null");
    EXPECT_EQ(json::compact(*commands::unbind_apple_ads_project(db_, {"p"})), "null");
    // Unbinding a project that was never bound is a success and answers null as well.
    EXPECT_EQ(json::compact(*commands::unbind_google_ads_project(db_, {"nobody"})), "null");
}

}  // namespace
}  // namespace talvoy::jobs
