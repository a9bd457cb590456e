/*
 * Checks that for_rows() visits each row exactly once, also under concurrent callers, and that
 * thread_budget() accepts only positive whole numbers.
 */
#include "parallel.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <string>
#include <thread>

namespace clipwright {
namespace {

TEST(Workers, EveryRowOnceEvenWithCallersOnSeveralThreads) {
    Workers workers(4);
    // Up to 17 rows run as a single part; 1000 and 1921 are split into 10. The range starts at 5
    // and the array has 10 extra entries, so 5 untouched rows on either side reveal a range that
    // overshoots.
    for (int rows : {0, 1, 15, 16, 17, 1000, 1921}) {
        std::vector<std::atomic<int>> seen(std::size_t(rows) + 10);
        workers.for_rows(5, 5 + rows, [&](int first, int last) {
            for (int r = first; r < last; ++r) seen[std::size_t(r)].fetch_add(1);
        });
        for (int r = 0; r < int(seen.size()); ++r)
            EXPECT_EQ(seen[std::size_t(r)].load(), r >= 5 && r < 5 + rows ? 1 : 0) << rows << " rows, row " << r;
    }
    std::atomic<long> total{0};
    std::vector<std::thread> callers;
    for (int c = 0; c < 4; ++c)
        callers.emplace_back([&] {
            for (int i = 0; i < 50; ++i)
                workers.for_rows(0, 320, [&](int first, int last) { total.fetch_add(last - first); });
        });
    for (auto& t : callers) t.join();
    EXPECT_EQ(total.load(), 4L * 50 * 320);
}

TEST(ThreadBudget, FollowsAPositiveTestSettingAndIgnoresAnythingElse) {
    const char* saved = std::getenv("TALVOY_TEST_THREADS");
    // The text is copied because setenv() may invalidate the pointer from getenv().
    const std::string kept = saved ? saved : "";
    const std::pair<const char*, int> cases[] = {{"3", 3}, {"1", 1}, {"0", 0}, {"-2", 0}, {"2x", 0}, {"", 0}, {"many", 0}};
    for (const auto& [text, expected] : cases) {
        setenv("TALVOY_TEST_THREADS", text, 1);
        EXPECT_EQ(thread_budget(), expected) << text;
    }
    // An unset variable is a separate case from the empty text above.
    unsetenv("TALVOY_TEST_THREADS");
    EXPECT_EQ(thread_budget(), 0);
    if (saved) setenv("TALVOY_TEST_THREADS", kept.c_str(), 1);
}

}  // namespace
}  // namespace clipwright
