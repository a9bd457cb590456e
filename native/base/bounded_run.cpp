/*
 * Runs numbered pieces on the blocking pool while the calling thread prepares them, collects their
 * outcomes from a shared queue and decides whether to go on. Pieces only append to the queue and
 * read the stop flag; the counters and the kept failure belong to the caller alone.
 */
#include "base/bounded_run.h"

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>

namespace talvoy::base {
namespace {

// What the pieces on the pool share with the caller; it outlives a caller that returned early.
struct Shared {
    std::mutex mutex;
    std::condition_variable ended_cv;
    std::deque<std::pair<std::size_t, Result<void>>> ended;
    std::atomic<bool> stopping{false};
};

void start(Executor& executor, const std::shared_ptr<Shared>& shared, std::size_t index, Piece piece) {
    executor.spawn_blocking([shared, index, piece = std::move(piece)] {
        Result<void> outcome = piece(shared->stopping);
        {
            std::lock_guard lock(shared->mutex);
            shared->ended.emplace_back(index, std::move(outcome));
        }
        shared->ended_cv.notify_all();
    });
}

std::pair<std::size_t, Result<void>> next_ended(Shared& shared) {
    std::unique_lock lock(shared.mutex);
    // The lock is released while the scope is set up, so pieces can still report. One that ends in
    // that gap isn't missed, as the wait tests the queue first.
    if (shared.ended.empty()) {
        lock.unlock();
        BlockingScope waiting;
        lock.lock();
        shared.ended_cv.wait(lock, [&] { return !shared.ended.empty(); });
    }
    auto first = std::move(shared.ended.front());
    shared.ended.pop_front();
    return first;
}

}  // namespace

Result<void> run_bounded(Executor& executor, const BoundedRun& run) {
    const auto shared = std::make_shared<Shared>();
    // A limit of 0 would start nothing and still answer success.
    const std::size_t limit = std::max<std::size_t>(1, run.in_flight);
    std::optional<Failure> failure;
    const auto stop = [&](const Failure& why) {
        // The first failure is kept; pieces that fail because they were told to stop don't replace
        // it.
        if (!failure) failure = why;
        shared->stopping = true;
    };
    std::size_t next = 0;
    std::size_t running = 0;
    while (running > 0 || (!failure && next < run.count)) {
        while (!failure && next < run.count && running < limit) {
            auto piece = run.prepare(next);
            if (!piece) {
                stop(piece.failure());
                break;
            }
            start(executor, shared, next++, std::move(*piece));
            ++running;
        }
        // When prepare fails with nothing in flight, no outcome would ever arrive to end the wait.
        if (running == 0) break;
        auto [index, outcome] = next_ended(*shared);
        --running;
        if (!outcome) {
            stop(outcome.failure());
        } else if (run.finished) {
            if (auto told = run.finished(index); !told) stop(told.failure());
        }
    }
    if (failure) return *failure;
    return {};
}

}  // namespace talvoy::base
