// What a window does when its page's web process ends without the program asking for it (a
// crash, in the graphics driver say, or the memory limit): the page is loaded again, and resumes
// what the user was on as after any reload. A page that takes its process down again and again
// would reload for ever, so a window whose process ended `max_ends` times within `span` is left
// as it is.
#pragma once

#include <chrono>
#include <deque>

#include "base/clock.h"

namespace talvoy::gtk {

enum class ProcessEnd {
    crashed,
    exceeded_memory_limit,
    asked_for,  // the program ended it itself: not a failure of the page
};

enum class Recovery {
    reload,   // load the start page again
    give_up,  // it keeps ending: leave the window as it is
    none,     // nothing to recover from
};

class WebProcessRecovery {
public:
    static constexpr int max_ends = 3;
    static constexpr std::chrono::seconds span{60};

    // The answer to one end of the process at `now`; ends the program asked for are not counted.
    Recovery on_end(ProcessEnd end, base::SteadyTime now);

private:
    std::deque<base::SteadyTime> recent_;  // unasked ends within `span` of the latest
};

}  // namespace talvoy::gtk
