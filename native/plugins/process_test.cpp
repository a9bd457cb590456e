/*
 * Checks the program path of the test itself, of a child whose file is replaced while it runs, and
 * of a process that does not exist.
 */
#include "plugins/process.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>

extern char** environ;

namespace talvoy::plugins {
namespace {

TEST(Process, ProgramPathNamesTheNewFileAfterAnUpdate) {
    const auto self = running_program_path();
    ASSERT_TRUE(self.ok()) << self.error();
    EXPECT_EQ(self->filename(), "plugins_tests");

    // A program whose file is replaced while it runs, as an update does.
    std::string pattern = (std::filesystem::temp_directory_path() / "talvoy-process-XXXXXX").string();
    const std::filesystem::path folder = ::mkdtemp(pattern.data());
    const auto program = folder / "sleeper";
    std::filesystem::copy_file("/bin/sleep", program);
    pid_t child = 0;
    char* argv[] = {const_cast<char*>(program.c_str()), const_cast<char*>("30"), nullptr};
    ASSERT_EQ(::posix_spawn(&child, program.c_str(), nullptr, nullptr, argv, environ), 0);
    std::filesystem::path before;
    // Until the child has executed the copy, its link can still name the test program; the wait
    // ends after 200 rounds of 5 ms, about a second.
    for (int i = 0; i < 200 && before != program; ++i) {  // until the child runs the new image
        before = running_program_path(child).value_or({});
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    std::filesystem::copy_file("/bin/true", folder / "new");
    // The rename unlinks the file the child still runs, so the kernel now marks its link as
    // deleted.
    std::filesystem::rename(folder / "new", program);
    // Must be read before the child is killed and reaped, as its /proc entry goes with it.
    const auto after = running_program_path(child);
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
    std::filesystem::remove_all(folder);

    EXPECT_EQ(before, program);
    ASSERT_TRUE(after.ok()) << after.error();
    EXPECT_EQ(*after, program);  // not "<program> (deleted)"
    // Linux hands out no process id this high.
    EXPECT_FALSE(running_program_path(999'999'999).ok());
}

}  // namespace
}  // namespace talvoy::plugins
