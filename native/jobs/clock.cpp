/*
 * Reads the time through a replaceable process-wide clock pointer, and falls back to the system
 * clock while none is set.
 */
#include "jobs/clock.h"

#include <atomic>

namespace talvoy::jobs {
namespace {

// Not owned. The release store and acquire load let a reading thread see the clock fully built.
std::atomic<base::Clock*> g_clock{nullptr};

}  // namespace

std::int64_t now_ms() {
    base::Clock* clock = g_clock.load(std::memory_order_acquire);
    return clock != nullptr ? clock->now_ms() : base::SystemClock::instance().now_ms();
}

void set_clock(base::Clock* clock) { g_clock.store(clock, std::memory_order_release); }

}  // namespace talvoy::jobs
