// A writer killed at any moment leaves the old or the new content whole, never a mix or nothing.
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <chrono>
#include <random>
#include <thread>

#include <gtest/gtest.h>

#include "base/json.h"
#include "base/testing.h"
#include "project/test_support.h"

// Passed to posix_spawn so the probe inherits this process's environment.
extern char** environ;

namespace talvoy::project {
namespace {
using testing::TempTree;
namespace fs = std::filesystem;

// Starts the probe program as a real process and ends it with SIGKILL, which cannot be caught, so
// no cleanup of its own can tidy a half-done write.
class CrashSafetyTest : public TempTree {
protected:
    pid_t start(std::vector<std::string> argv) {
        argv.insert(argv.begin(), base::testing::beside_test("project_write_probe").string());
        std::vector<char*> args;
        // The pointers refer into argv's strings, so argv must not change after this loop; the
        // array ends with a null as posix_spawn requires.
        for (auto& arg : argv) args.push_back(arg.data());
        args.push_back(nullptr);
        pid_t child = 0;
        EXPECT_EQ(::posix_spawn(&child, args[0], nullptr, nullptr, args.data(), environ), 0);
        return child;
    }
    static void kill_and_reap(pid_t child) {
        ::kill(child, SIGKILL);
        // Waiting until the child is gone means it cannot write while the test reads. A probe that
        // ended by itself would show as not signalled and fail.
        int status = 0;
        ::waitpid(child, &status, 0);
        EXPECT_TRUE(WIFSIGNALED(status)) << "the probe stopped on its own with status " << status;
    }
    // Waits (up to a generous limit) until `ready` holds.
    template <class F>
    static bool wait_until(F ready) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (!ready()) {
            if (std::chrono::steady_clock::now() > deadline) return false;
            std::this_thread::yield();
        }
        return true;
    }
    std::mt19937 random_{std::random_device{}()};
    // Between 0 and 30,000 microseconds, so kills land at differing points of the write.
    std::chrono::microseconds moment() { return std::chrono::microseconds(std::uniform_int_distribution<int>(0, 30'000)(random_)); }
};

TEST_F(CrashSafetyTest, ALargeDocumentHoldsTheOldOrTheNewBytes) {
    constexpr std::size_t kSize = 8 << 20;
    put("app/docs/.keep");
    const fs::path document = base_ / "app/docs/privacy.md";
    for (int round = 0; round < 12; ++round) {
        const pid_t child = start({"document", (base_ / "app").native(), "docs/privacy.md", std::to_string(kSize)});
        // From the second round on the file already exists, so this returns at once and the kill
        // may come before the probe writes at all.
        ASSERT_TRUE(wait_until([&] { return fs::exists(document); }));
        std::this_thread::sleep_for(moment());  // a random moment of the writing
        kill_and_reap(child);
        const std::string text = slurp(document);
        ASSERT_EQ(text.size(), kSize) << "round " << round;
        // Whole content is one repeated character; any other byte means two versions were mixed.
        EXPECT_TRUE(text.find_first_not_of(text[0]) == std::string::npos) << "round " << round << ": mixed content";
    }
}

TEST_F(CrashSafetyTest, TheFolderListLoadsOldOrNewNeverEmpty) {
    fs::create_directories(base_ / "data");
    const fs::path list = base_ / "data/linked-folders.json";
    std::size_t seen = 0;
    for (int round = 0; round < 12; ++round) {
        const pid_t child = start({"link", (base_ / "data").native(), (base_ / ("folders" + std::to_string(round))).native()});
        // Waits until this round's probe has added an entry; a failed parse just counts as not
        // ready.
        ASSERT_TRUE(wait_until([&] {
            const auto parsed = json::parse(slurp(list));
            return parsed && parsed->is_array() && parsed->size() > seen;
        }));
        std::this_thread::sleep_for(moment());
        kill_and_reap(child);
        const auto parsed = json::parse(slurp(list));
        ASSERT_TRUE(parsed.ok()) << "round " << round << ": " << parsed.error();
        ASSERT_TRUE(parsed->is_array());
        EXPECT_GT(parsed->size(), seen) << "round " << round;
        // Carried over so the next round must end with more entries than this one.
        seen = parsed->size();
    }
}

}  // namespace
}  // namespace talvoy::project
