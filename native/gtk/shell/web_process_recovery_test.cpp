/*
 * Feeds WebProcessRecovery sequences of process ends and checks the answer to each one. Every case
 * gets an object of its own, because the object remembers earlier ends. Times are offsets from a
 * fixed start, so the test waits for no real clock.
 */
#include "gtk/shell/web_process_recovery.h"

#include <gtest/gtest.h>

#include <vector>

namespace talvoy::gtk {
namespace {

using std::chrono::seconds;

TEST(WebProcessRecovery, ReloadsUntilTheProcessEndsTooOftenWithinAMinute) {
    struct End {
        seconds at;
        ProcessEnd how;
        Recovery expected;
    };
    struct Case {
        const char* name;
        std::vector<End> ends;
    };
    const auto crashed = ProcessEnd::crashed;
    // The edge of the span is tested with ends at 0, 30, 60 and 89 s. At 60 the first is exactly
    // 60 s old and is dropped, which leaves two and a reload. At 89 the one from 30 is 59 s old
    // and still counts, which makes three and gives up.
    for (const auto& c : std::vector<Case>{
             {"a crash reloads", {{seconds(0), crashed, Recovery::reload}}},
             {"the memory limit reloads", {{seconds(0), ProcessEnd::exceeded_memory_limit, Recovery::reload}}},
             {"an end the program asked for is no failure", {{seconds(0), ProcessEnd::asked_for, Recovery::none}}},
             {"the third end within a minute gives up",
              {{seconds(0), crashed, Recovery::reload},
               {seconds(20), ProcessEnd::exceeded_memory_limit, Recovery::reload},
               {seconds(59), crashed, Recovery::give_up}}},
             {"ends the program asked for are not counted",
              {{seconds(0), crashed, Recovery::reload},
               {seconds(1), ProcessEnd::asked_for, Recovery::none},
               {seconds(2), ProcessEnd::asked_for, Recovery::none},
               {seconds(3), crashed, Recovery::reload}}},
             {"a minute after the first end it no longer counts",
              {{seconds(0), crashed, Recovery::reload},
               {seconds(30), crashed, Recovery::reload},
               {seconds(60), crashed, Recovery::reload},
               {seconds(89), crashed, Recovery::give_up}}},
             {"crashes far apart reload every time",
              {{seconds(0), crashed, Recovery::reload},
               {seconds(70), crashed, Recovery::reload},
               {seconds(140), crashed, Recovery::reload},
               {seconds(210), crashed, Recovery::reload}}},
             {"once given up it stays so while the ends keep coming",
              {{seconds(0), crashed, Recovery::reload},
               {seconds(1), crashed, Recovery::reload},
               {seconds(2), crashed, Recovery::give_up},
               {seconds(50), crashed, Recovery::give_up}}},
         }) {
        WebProcessRecovery recovery;
        const base::SteadyTime start{seconds(1000)};
        // The ends of a case must be listed in order of time: on_end drops old ones from the front
        // of its queue only and stops at the first that is recent enough.
        for (const auto& end : c.ends)
            EXPECT_EQ(recovery.on_end(end.how, start + end.at), end.expected) << c.name << " at " << end.at.count();
    }
}

}  // namespace
}  // namespace talvoy::gtk
