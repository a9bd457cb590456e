// Independent pieces of work (the parts of an upload) run on the blocking pool with a bounded
// number in flight. The caller's thread makes each piece in order, so it can read a file in one
// pass, and hears of each piece that ended. The first failure stops the run: no further piece
// starts, the pieces in flight see `stopping` and end early, and the failure is answered once
// all of them ended. Each piece runs at most once.
#pragma once

#include <atomic>
#include <cstddef>
#include <functional>

#include "base/executor.h"
#include "base/result.h"

namespace talvoy::base {

// A piece's work on the blocking pool; it should end soon once `stopping` turns true.
using Piece = std::function<Result<void>(const std::atomic<bool>& stopping)>;

struct BoundedRun {
    std::size_t count = 0;
    std::size_t in_flight = 4;
    // Makes piece `index` on the caller's thread, in order of index, once a place is free.
    std::function<Result<Piece>(std::size_t index)> prepare;
    // Told on the caller's thread of each piece that ended well, in the order they end, also of
    // those that ended well after the run was stopped (so that they count as done).
    std::function<Result<void>(std::size_t index)> finished;
};

// Waits for the pieces without holding an executor worker (the wait is a BlockingScope).
Result<void> run_bounded(Executor& executor, const BoundedRun& run);

}  // namespace talvoy::base
