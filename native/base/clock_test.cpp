/*
 * Checks a clock whose time the test moves by hand, and the real system clock. Where a thread or
 * task sleeps on the fake clock, the test first waits until the sleeper is registered and only
 * then advances time, since the sleep might otherwise not have begun. Simulated minutes therefore
 * cost almost no real time.
 */
#include "base/clock.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "base/executor.h"

namespace talvoy::base {
namespace {

using namespace std::chrono_literals;

TEST(FakeClock, SleepBlocksUntilTimeIsAdvancedAndIsRecorded) {
    FakeClock clock(1'000);
    std::atomic<bool> woke{false};
    std::thread sleeper([&] {
        clock.sleep_for(3000ms);
        woke = true;
    });
    ASSERT_TRUE(clock.wait_for_sleepers(1));
    clock.advance(2000ms);
    // A real pause, giving a sleeper that woke too early the chance to set the flag: only 2000 of
    // its 3000 ms have passed.
    std::this_thread::sleep_for(20ms);
    EXPECT_FALSE(woke);
    clock.advance(1000ms);
    sleeper.join();
    EXPECT_TRUE(woke);
    EXPECT_EQ(clock.now_ms(), 4'000);
    EXPECT_EQ(clock.sleeps(), std::vector<Millis>{3000ms});
}

TEST(FakeClock, AutoAdvanceMovesTimeBySleeps) {
    FakeClock clock(0);
    clock.set_auto_advance(true);
    const SteadyTime start = clock.steady();
    clock.sleep_for(1500ms);
    clock.sleep_for(500ms);
    EXPECT_EQ(clock.now_ms(), 2000);
    EXPECT_EQ(clock.steady() - start, 2000ms);
    EXPECT_EQ(clock.sleeps(), (std::vector<Millis>{1500ms, 500ms}));
    clock.set_now_ms(10);
    EXPECT_EQ(clock.now_ms(), 10);
    EXPECT_EQ(clock.steady() - start, 2000ms);  // steady time never moves back
}

TEST(FakeClock, SleepingTasksDoNotHoldWorkers) {
    FakeClock clock;
    Executor executor(Executor::Options{.workers = 2});
    std::vector<Future<Result<void>>> sleepers;
    for (int i = 0; i < 4; ++i) sleepers.push_back(executor.run([&] { clock.sleep_for(60'000ms); }));
    // Four sleeps at once on two workers are possible only if a sleeping task gives up its place.
    ASSERT_TRUE(clock.wait_for_sleepers(4));
    EXPECT_EQ(executor.run([] { return 5; }).get(), 5);
    clock.advance(60'000ms);
    for (auto& s : sleepers) EXPECT_TRUE(s.get());
}

TEST(SystemClock, TellsEpochMillisecondsAndWaitsForConditions) {
    SystemClock& clock = SystemClock::instance();
    EXPECT_GT(clock.now_ms(), 1'600'000'000'000);
    std::mutex mutex;
    std::condition_variable cv;
    std::unique_lock lock(mutex);
    const SteadyTime start = clock.steady();
    // The condition never holds, so the wait must use its whole 20 ms and report false.
    EXPECT_FALSE(clock.wait_for(lock, cv, 20ms, [] { return false; }));
    EXPECT_GE(clock.steady() - start, 20ms);
    EXPECT_TRUE(clock.wait_for(lock, cv, 20ms, [] { return true; }));
}

}  // namespace
}  // namespace talvoy::base
