/*
 * Checks that waiting tasks do not use up the worker threads, that the blocking pool grows, that
 * shutdown drains the queues, and that promises and futures pass on values, failures and timeouts.
 * Several tests would hang rather than fail if a pool stopped replacing or adding threads, because
 * their tasks wait for work queued behind them.
 */
#include "base/executor.h"
#include "base/testing.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace talvoy::base {
namespace {

using namespace std::chrono_literals;

// Polls `condition` in real time for up to five seconds.
using base::testing::eventually;

TEST(Executor, WaitingTasksNeverStarveTheTasksTheyWaitFor) {
    Executor executor(Executor::Options{.workers = 2});
    constexpr int kTasks = 64;
    // Dropping an unset Promise<int> aborts the process, since an int cannot hold a failure; each
    // of these must therefore be set.
    std::vector<Promise<int>> later(kTasks);
    std::vector<Future<int>> waited;
    std::vector<Future<int>> results;
    for (auto& p : later) waited.push_back(p.future());
    // Every task waits on work that is only spawned after all of them.
    for (int i = 0; i < kTasks; ++i)
        results.push_back(executor.run([f = std::move(waited[static_cast<std::size_t>(i)])]() mutable { return f.get() + 1; }));
    // These tasks get a thread only because Future::get enters a BlockingScope, which lets the
    // pool start a replacement for each parked worker.
    for (int i = 0; i < kTasks; ++i)
        executor.spawn([p = std::move(later[static_cast<std::size_t>(i)]), i]() mutable { p.set(i); });
    for (int i = 0; i < kTasks; ++i) EXPECT_EQ(results[static_cast<std::size_t>(i)].get(), i + 1);
    // The threads started for the waits end once the waits are over.
    EXPECT_TRUE(eventually([&] { return executor.workers() == 2; })) << executor.workers();
}

// Each level occupies a task while it waits for the next, so depth 30 has 30 tasks waiting at
// once. The sum is 30 * 31 / 2 = 465.
int nested_sum(Executor& executor, int depth) {
    if (depth == 0) return 0;
    auto child = executor.run([&executor, depth] { return nested_sum(executor, depth - 1); });
    return depth + child.get();
}

TEST(Executor, NestedWaitsOnOneWorkerFinish) {
    Executor executor(Executor::Options{.workers = 1});
    EXPECT_EQ(executor.run([&] { return nested_sum(executor, 30); }).get(), 465);
}

TEST(Executor, BlockingPoolGrowsSoEveryBlockingTaskRuns) {
    Executor executor(Executor::Options{.workers = 2});
    // Must not exceed the default blocking_limit of 512: with fewer threads than tasks the count
    // would never be reached and all would wait forever.
    constexpr int kTasks = 40;
    std::atomic<int> started{0};
    std::mutex mutex;
    std::condition_variable all_started;
    std::vector<Future<Result<void>>> done;
    for (int i = 0; i < kTasks; ++i) {
        done.push_back(executor.run_blocking([&] {
            std::unique_lock lock(mutex);
            ++started;
            all_started.notify_all();
            // Each task holds its thread until all have begun.
            all_started.wait(lock, [&] { return started == kTasks; });
        }));
    }
    // These waits also protect the locals: the mutex and condition variable are destroyed before
    // the executor, so no task may still be using them.
    for (auto& f : done) EXPECT_TRUE(f.get());
}

TEST(Executor, RunsOnSeparateThreadsAndDeliversValues) {
    Executor executor(Executor::Options{.workers = 2});
    const auto caller = std::this_thread::get_id();
    auto worker = executor.run([] { return std::this_thread::get_id(); });
    auto blocking = executor.run_blocking([] { return std::string("hashed"); });
    EXPECT_NE(worker.get(), caller);
    EXPECT_EQ(blocking.get(), "hashed");
}

TEST(Promise, IsSetOnceAndAbandonmentIsAFailure) {
    Promise<Result<int>> promise;
    auto future = promise.future();
    EXPECT_FALSE(future.ready());
    EXPECT_TRUE(promise.set(1));
    EXPECT_FALSE(promise.set(2));
    EXPECT_EQ(*future.get(), 1);

    Future<Result<int>> orphan;
    {
        Promise<Result<int>> dropped;
        // The future shares the state with the promise, so the failure stored when `dropped` goes
        // out of scope can still be read.
        orphan = dropped.future();
    }
    EXPECT_EQ(orphan.get().error(), "The task ended before giving its answer.");
}

TEST(Future, WaitForUsesTheGivenClock) {
    FakeClock clock;
    Promise<int> promise;
    auto future = promise.future();
    std::atomic<bool> timed_out{false};
    std::thread waiter([&] { timed_out = !future.wait_for(5000ms, clock); });
    ASSERT_TRUE(clock.wait_for_sleepers(1));
    // One millisecond short of the timeout, to show that the wait ends neither early nor late.
    clock.advance(4999ms);
    std::this_thread::sleep_for(20ms);
    EXPECT_FALSE(timed_out);
    clock.advance(1ms);
    waiter.join();
    EXPECT_TRUE(timed_out);

    std::thread answered([&] { EXPECT_TRUE(future.wait_for(5000ms, clock)); });
    ASSERT_TRUE(clock.wait_for_sleepers(1));
    // Time stands still here, so only the promise's notification can end this wait.
    promise.set(7);
    answered.join();
    // wait_for leaves the value in place, so get can still take it.
    EXPECT_EQ(future.get(), 7);
}

TEST(Executor, ShutdownRunsQueuedTasksThenRunsLateOnesInline) {
    std::atomic<int> ran{0};
    auto executor = std::make_unique<Executor>(Executor::Options{.workers = 2});
    for (int i = 0; i < 100; ++i) {
        executor->spawn([&] {
            // Holds a worker without a BlockingScope, so tasks are likely still queued when
            // shutdown is called.
            std::this_thread::sleep_for(100us);
            ++ran;
        });
        executor->spawn_blocking([&] { ++ran; });
    }
    executor->shutdown();
    EXPECT_EQ(ran, 200);
    const auto caller = std::this_thread::get_id();
    std::thread::id where;
    // The pool is closed, so spawn runs the task before it returns and `where` can be read without
    // waiting.
    executor->spawn([&] { where = std::this_thread::get_id(); });
    EXPECT_EQ(where, caller);
    // The destructor calls shutdown a second time, which returns at once for closed pools.
    executor.reset();
}

TEST(Executor, SharedExecutorRunsTasks) {
    EXPECT_EQ(Executor::shared().run([] { return 42; }).get(), 42);
}

}  // namespace
}  // namespace talvoy::base
