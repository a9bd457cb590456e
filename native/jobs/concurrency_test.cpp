// Many threads on one jobs file, each through its own connections, as executors, commands
// and polling do at run time.
#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <thread>

#include "jobs/native_jobs.h"
#include "jobs/test_support.h"
#include "base/testing.h"

namespace talvoy::jobs {
namespace {

using testing::StoreTest;

class ConcurrencyTest : public StoreTest {
protected:
    void SetUp() override {
        StoreTest::SetUp();
        ASSERT_TRUE(save_plan(db_, plan_record("plan", testing::kStartMs + 3'600'000)).ok());
    }

    void note(const std::string& failure) {
        std::lock_guard lock(mutex_);
        failures_.push_back(failure);
    }

    void TearDown() override {
        set_busy_timeout(std::nullopt);
        StoreTest::TearDown();
    }

    std::mutex mutex_;
    std::vector<std::string> failures_;
};

// A connection of its own that takes no writer turn, as another process would.
class OtherProcess {
public:
    explicit OtherProcess(const std::filesystem::path& db) {
        EXPECT_EQ(sqlite3_open(db.c_str(), &db_), SQLITE_OK);
        EXPECT_EQ(sqlite3_exec(db_, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
    }
    void commit() { EXPECT_EQ(sqlite3_exec(db_, "COMMIT", nullptr, nullptr, nullptr), SQLITE_OK); }
    ~OtherProcess() { sqlite3_close(db_); }

private:
    sqlite3* db_ = nullptr;
};

using base::testing::eventually;

TEST_F(ConcurrencyTest, AWriterWaitsForAnotherProcessesLockAndGoesOnWhenItIsReleased) {
    auto job = create(db_, "plan");
    ASSERT_TRUE(job.ok());
    set_busy_timeout(std::chrono::minutes(2));
    OtherProcess other(db_);
    Result<void> written = fail("not run");
    std::thread writer([&] { written = update(db_, job->id, "running", "uploading", 0.5, true, std::nullopt, false); });
    // The writer holds this process's turn while it waits for the other process's lock.
    ASSERT_TRUE(eventually([] { return !WriterTurn::try_take().owns(); }));
    EXPECT_EQ(get(db_, job->id)->progress, 0.02);
    other.commit();
    writer.join();
    ASSERT_TRUE(written.ok()) << written.error();
    EXPECT_EQ(get(db_, job->id)->progress, 0.5);
    EXPECT_TRUE(WriterTurn::try_take().owns());
}

TEST_F(ConcurrencyTest, AWriteFailsWithItsSentenceWhenAnotherProcessKeepsTheLockPastTheBusyTimeout) {
    auto job = create(db_, "plan");
    ASSERT_TRUE(job.ok());
    set_busy_timeout(std::chrono::milliseconds(50));
    OtherProcess other(db_);
    // A single statement and a transaction both give up, and neither keeps the turn.
    auto updated = update(db_, job->id, "running", "uploading", 0.5, true, std::nullopt, false);
    ASSERT_FALSE(updated.ok());
    EXPECT_EQ(updated.error(), "Could not update job");
    auto created = create(db_, "plan");
    ASSERT_FALSE(created.ok());
    EXPECT_EQ(created.error(), "Could not persist publish job");
    EXPECT_TRUE(WriterTurn::try_take().owns());
    EXPECT_EQ(get(db_, job->id)->progress, 0.02);
}

TEST_F(ConcurrencyTest, ManyThreadsLoseNoUpdateAndNeverSeeABusyStore) {
    constexpr int kThreads = 16;
    constexpr int kJobsPerThread = 12;
    std::atomic<bool> writers_done{false};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < kJobsPerThread; ++i) {
                auto job = create(db_, "plan");
                if (!job) return note(job.error());
                for (double progress : {0.2, 0.4, 0.6}) {
                    auto done = update(db_, job->id, "running", "uploading", progress, true, std::nullopt, false);
                    if (!done) return note(done.error());
                }
                if ((t + i) % 2 == 0) {
                    auto cancelled = cancel(db_, job->id);
                    if (!cancelled) return note(cancelled.error());
                } else {
                    auto done = update(db_, job->id, "completed", "verifying", 1, false, std::nullopt, false);
                    if (!done) return note(done.error());
                }
            }
        });
    }
    // Pollers read while the writers work, as the interface does.
    std::thread poller([&] {
        while (!writers_done) {
            auto listed = list(db_);
            if (!listed) return note(listed.error());
            auto resumable = resumable_ids(db_);
            if (!resumable) return note(resumable.error());
        }
    });
    for (auto& thread : threads) thread.join();
    writers_done = true;
    poller.join();

    EXPECT_TRUE(failures_.empty()) << failures_.front();
    EXPECT_EQ(value("SELECT count(*) FROM native_jobs"), std::to_string(kThreads * kJobsPerThread));
    EXPECT_EQ(value("SELECT count(*) FROM native_jobs WHERE status = 'cancelled' AND progress = 0.6 "
                    "AND cancellable = 0"),
              std::to_string(kThreads * kJobsPerThread / 2));
    EXPECT_EQ(value("SELECT count(*) FROM native_jobs WHERE status = 'completed' AND progress = 1.0"),
              std::to_string(kThreads * kJobsPerThread / 2));
}

TEST_F(ConcurrencyTest, ClosingTheLastConnectionLeavesTheLogForLaterInsteadOfLockingReadersOut) {
    // Copying the log back into the file at close takes an exclusive lock for as long as the
    // disk needs, and a poll at that moment failed with "Could not read job". A close must
    // leave the log alone; it is copied back while it grows, next to readers.
    auto job = create(db_, "plan");
    ASSERT_TRUE(job.ok());
    ASSERT_TRUE(update(db_, job->id, "running", "uploading", 0.4, true, std::nullopt, false).ok());
    std::filesystem::path log = db_;
    log += "-wal";
    EXPECT_GT(std::filesystem::file_size(log), 0u);
    EXPECT_EQ(get(db_, job->id)->progress, 0.4);
}

TEST_F(ConcurrencyTest, CancelNeverOverwritesAJobFinishingAtTheSameMoment) {
    // The executor's final write always lands; a cancel racing with it may succeed only before
    // it, so every job must end "completed" whatever the interleaving.
    constexpr int kJobs = 60;
    for (int i = 0; i < kJobs; ++i) {
        auto job = create(db_, "plan");
        ASSERT_TRUE(job.ok());
        ASSERT_TRUE(update(db_, job->id, "running", "verifying", 0.9, true, std::nullopt, false).ok());
        std::atomic<int> ready{0};
        std::thread executor([&] {
            ++ready;
            while (ready < 2) {
            }
            auto done = update(db_, job->id, "completed", "verifying", 1, false, std::nullopt, false);
            if (!done) note(done.error());
        });
        std::thread user([&] {
            ++ready;
            while (ready < 2) {
            }
            auto cancelled = cancel(db_, job->id);
            if (!cancelled && cancelled.error() != "This job can no longer be cancelled") note(cancelled.error());
        });
        executor.join();
        user.join();
        EXPECT_EQ(get(db_, job->id)->status, "completed");
    }
    EXPECT_TRUE(failures_.empty()) << failures_.front();
}

}  // namespace
}  // namespace talvoy::jobs
