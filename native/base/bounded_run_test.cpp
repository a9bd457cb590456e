/*
 * Checks run_bounded against a real executor with two workers: the limit and order of pieces, the
 * stop after a failing piece, and the stop after a failing callback. Each test wraps its pieces in
 * a Tally and reads the counts once the run has returned, when no piece is left to change them.
 */
#include "base/bounded_run.h"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

namespace talvoy::base {
namespace {

using namespace std::chrono_literals;

// Records how many pieces run at once and how often each one ran.
struct Tally {
    std::atomic<int> now{0};
    std::atomic<int> most{0};
    // Sized once in the constructor, since atomics can't be moved as a growing vector would need.
    std::vector<std::atomic<int>> runs;
    explicit Tally(std::size_t count) : runs(count) {}

    // The returned piece keeps a pointer to this Tally, which must therefore outlive the run.
    Piece piece(std::size_t index, std::function<Result<void>(const std::atomic<bool>&)> body = nullptr) {
        return [this, index, body](const std::atomic<bool>& stopping) -> Result<void> {
            const int at_once = ++now;
            // Raises the maximum without a lock: a failed exchange reloads seen, and the loop ends
            // once the stored value is at least at_once.
            for (int seen = most; at_once > seen && !most.compare_exchange_weak(seen, at_once);) {}
            ++runs[index];
            // Keeps pieces running long enough to overlap, so that the maximum can rise above one.
            std::this_thread::sleep_for(2ms);
            Result<void> outcome = body ? body(stopping) : Result<void>();
            // Counted down before the outcome is handed over, so the count is back at zero when
            // run_bounded answers.
            --now;
            return outcome;
        };
    }
};

TEST(BoundedRun, RunsEveryPieceOnceWithAtMostTheLimitInFlight) {
    // Two workers only: the waiting caller must not hold one of them.
    Executor executor(Executor::Options{.workers = 2});
    Tally tally(40);
    // Plain vectors are enough, because both callbacks run on the thread that called run_bounded,
    // and the test reads them only after the future is ready.
    std::vector<std::size_t> prepared, finished;
    auto future = executor.run([&] {
        return run_bounded(executor, {.count = 40,
                                      .in_flight = 4,
                                      .prepare = [&](std::size_t i) -> Result<Piece> {
                                          prepared.push_back(i);
                                          return tally.piece(i);
                                      },
                                      .finished = [&](std::size_t i) -> Result<void> {
                                          finished.push_back(i);
                                          return {};
                                      }});
    });
    ASSERT_TRUE(future.get().ok());
    for (std::size_t i = 0; i < 40; ++i) {
        EXPECT_EQ(tally.runs[i], 1) << i;
        EXPECT_EQ(prepared[i], i);  // made in order, on one thread
    }
    EXPECT_EQ(finished.size(), 40u);
    EXPECT_LE(tally.most, 4);
    // The upper bound alone would also hold if the pieces ran one after another.
    EXPECT_GE(tally.most, 2);
}

TEST(BoundedRun, TheFirstFailureStopsThePiecesInFlightAndStartsNoMore) {
    Executor executor(Executor::Options{.workers = 2});
    Tally tally(20);
    std::atomic<int> stopped{0};
    const auto result = run_bounded(
        executor, {.count = 20, .in_flight = 4, .prepare = [&](std::size_t i) -> Result<Piece> {
                       // Index 2 is the only piece that ends by itself. The others would wait
                       // forever if its failure didn't set the stop flag.
                       if (i == 2)
                           return tally.piece(i, [](const std::atomic<bool>&) -> Result<void> { return fail("part 3 refused"); });
                       return tally.piece(i, [&](const std::atomic<bool>& stopping) -> Result<void> {
                           // The others wait until they are told to stop, as a stalled transfer would.
                           while (!stopping) std::this_thread::sleep_for(1ms);
                           ++stopped;
                           return fail("interrupted");
                       });
                   },
                   .finished = nullptr});
    EXPECT_EQ(result.error(), "part 3 refused");
    int started = 0;
    for (auto& runs : tally.runs) {
        EXPECT_LE(runs, 1);
        started += runs;
    }
    // Pieces 0 to 3 fill the four places, and none is freed before piece 2 fails, so index 4 never
    // starts.
    EXPECT_LE(started, 4);
    // Each started piece except the failing one has to see the flag: with four started, three
    // stopped.
    EXPECT_EQ(stopped, started - 1);
    EXPECT_EQ(tally.now, 0);  // nothing still runs once the answer is given
}

TEST(BoundedRun, AFailureWhilePreparingOrBeingToldStopsTheRun) {
    Executor executor(Executor::Options{.workers = 2});
    Tally tally(10);
    const auto unreadable = run_bounded(executor, {.count = 10, .in_flight = 3, .prepare = [&](std::size_t i) -> Result<Piece> {
                                                       if (i == 5) return fail("Could not read the build file");
                                                       return tally.piece(i);
                                                   },
                                                   .finished = nullptr});
    EXPECT_EQ(unreadable.error(), "Could not read the build file");
    // Pieces 0 to 4 may have run, but the failure at index 5 comes before that piece exists and
    // ends all further preparing.
    for (std::size_t i = 5; i < 10; ++i) EXPECT_EQ(tally.runs[i], 0);

    Tally second(10);
    const auto cancelled = run_bounded(
        executor, {.count = 10,
                   .in_flight = 3,
                   .prepare = [&](std::size_t i) -> Result<Piece> { return second.piece(i); },
                   .finished = [](std::size_t) -> Result<void> { return fail("Cancelled"); }});
    EXPECT_EQ(cancelled.error(), "Cancelled");
    int started = 0;
    for (auto& runs : second.runs) started += runs;
    // The first piece reported as finished stops the run, so only the three that filled the places
    // at the start can have run.
    EXPECT_LE(started, 3);
}

}  // namespace
}  // namespace talvoy::base
