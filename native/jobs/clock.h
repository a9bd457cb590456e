// The clock of every time column of the jobs store. Tests pin it with a FakeClock.
#pragma once

#include <cstdint>

#include "base/clock.h"

namespace talvoy::jobs {

// Current wall-clock time in UTC, milliseconds since the Unix epoch.
std::int64_t now_ms();

// Replaces the store's clock (nullptr restores the system clock). The clock must outlive its use.
void set_clock(base::Clock* clock);

}  // namespace talvoy::jobs
