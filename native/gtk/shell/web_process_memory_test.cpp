/*
 * Checks the two things the web process is started with: the GLIBC_TUNABLES value and the
 * memory-pressure settings. The first is compared as a whole string for several values a user may
 * already have set, the second is read back through WebKit's own getters.
 */
#include "gtk/shell/web_process_memory.h"

#include <gtest/gtest.h>
#include <webkit2/webkit2.h>

#include <vector>

namespace talvoy::gtk {
namespace {

TEST(WebProcessMemory, TunablesAddOurThresholdsAndKeepTheUsersOwn) {
    struct Case {
        std::optional<std::string> existing;
        std::string expected;
    };
    // The expected numbers are the header's constants written out: 8 << 20 is 8388608 and 4 << 20
    // is 4194304. What exists stays in front, and ours follow in a fixed order without those it
    // already names.
    for (const auto& c : std::vector<Case>{
             {std::nullopt, "glibc.malloc.mmap_threshold=8388608:glibc.malloc.trim_threshold=4194304:glibc.malloc.arena_max=2"},
             {"", "glibc.malloc.mmap_threshold=8388608:glibc.malloc.trim_threshold=4194304:glibc.malloc.arena_max=2"},
             {"glibc.malloc.arena_max=8",
              "glibc.malloc.arena_max=8:glibc.malloc.mmap_threshold=8388608:glibc.malloc.trim_threshold=4194304"},
             {"glibc.malloc.trim_threshold=1",
              "glibc.malloc.trim_threshold=1:glibc.malloc.mmap_threshold=8388608:glibc.malloc.arena_max=2"},
             {"glibc.malloc.mmap_threshold=65536:glibc.malloc.trim_threshold=0:glibc.malloc.arena_max=1",
              "glibc.malloc.mmap_threshold=65536:glibc.malloc.trim_threshold=0:glibc.malloc.arena_max=1"},
             // A longer name that begins like ours is another tunable.
             {"glibc.malloc.mmap_threshold_x=1",
              "glibc.malloc.mmap_threshold_x=1:glibc.malloc.mmap_threshold=8388608:glibc.malloc.trim_threshold=4194304:"
              "glibc.malloc.arena_max=2"},
         }) {
        EXPECT_EQ(web_process_tunables(c.existing), c.expected) << c.existing.value_or("(unset)");
    }
}

TEST(WebProcessMemory, PressureSettingsReleaseWellBeforeTheLimitAndNeverKill) {
    WebKitMemoryPressureSettings* settings = web_process_memory_pressure();
    EXPECT_GT(webkit_memory_pressure_settings_get_memory_limit(settings), 0u);
    // The conservative release has to begin at a lower footprint than the strict one, or it would
    // have no range of its own.
    EXPECT_LT(webkit_memory_pressure_settings_get_conservative_threshold(settings),
              webkit_memory_pressure_settings_get_strict_threshold(settings));
    // A kill threshold of 0 turns killing off. web_process_memory_pressure does not set one, so
    // this holds WebKit's default to that.
    EXPECT_EQ(webkit_memory_pressure_settings_get_kill_threshold(settings), 0.0);
    EXPECT_LE(webkit_memory_pressure_settings_get_poll_interval(settings), 10.0);
    webkit_memory_pressure_settings_free(settings);
}

}  // namespace
}  // namespace talvoy::gtk
