/*
 * Builds small folder trees in a temporary project and checks which build files the walk answers,
 * in which order, and where it stops. The fixture creates files with a chosen age relative to one
 * fixed time and passes that same time to find(), so the age limits can be tested exactly. Answers
 * are compared as paths relative to the project root. The last test covers the step after a
 * search, in which found builds are entered into the set of approved paths.
 */
#include <fcntl.h>
#include <sys/stat.h>

#include <fstream>

#include <gtest/gtest.h>

#include "base/files.h"
#include "base/testing.h"
#include "build_files/approve.h"
#include "build_files/find.h"
#include "build_files/test_support.h"

namespace talvoy::build_files {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::system_clock;
namespace fs = std::filesystem;

class FindTest : public ::testing::Test {
protected:
    // A build file (not a valid archive: the walk does not care) modified `age` before now_.
    fs::path build(const std::string& relative, std::chrono::nanoseconds age = 1h) {
        const fs::path path = root() / relative;
        fs::create_directories(path.parent_path());
        EXPECT_TRUE(base::atomic_write(path, "x"));
        // Kept in nanoseconds because one test sets a file a single nanosecond beyond the age
        // limit. UTIME_OMIT leaves the access time alone, so just the modification time changes.
        const auto when = std::chrono::duration_cast<std::chrono::nanoseconds>((now_ - age).time_since_epoch());
        const timespec times[2] = {{0, UTIME_OMIT}, {static_cast<time_t>(when.count() / 1'000'000'000),
                                                     static_cast<long>(when.count() % 1'000'000'000)}};
        EXPECT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
        return path;
    }
    fs::path root() const { return temp_.path() / "project"; }
    std::vector<std::string> names(const std::optional<std::string>& kind = std::nullopt, int depth = kProjectDepth) {
        std::vector<std::string> out;
        for (const auto& b : find(root(), kind, depth, now_)) out.push_back(fs::relative(b.path, root()).string());
        return out;
    }

    base::testing::TempFolder temp_;
    // Read once per test: a second clock reading in names() would push the file aged exactly
    // kMaxAge over the limit.
    const Clock::time_point now_ = std::chrono::time_point_cast<Clock::duration>(Clock::now());
};

using Names = std::vector<std::string>;

TEST_F(FindTest, AnswersTheFiveNewestRecentBuildsNewestFirst) {
    for (int i = 1; i <= 7; ++i) build("builds/b" + std::to_string(i) + ".ipa", std::chrono::hours(i));
    build("builds/old.ipa", kMaxAge + 1ns);
    build("builds/limit.aab", kMaxAge);
    build("builds/future.aab", -24h);
    // Nine files pass the age check, since the limit is inclusive and a future time counts as
    // recent, and the cut to kMaxBuilds leaves five. The kind filter applies before that cut, or
    // limit.aab, the oldest, would be missing below.
    EXPECT_EQ(names(), (Names{"builds/future.aab", "builds/b1.ipa", "builds/b2.ipa", "builds/b3.ipa", "builds/b4.ipa"}));
    EXPECT_EQ(names("aab"), (Names{"builds/future.aab", "builds/limit.aab"}));
    fs::remove_all(root() / "builds");
    EXPECT_EQ(names(), Names{});
}

TEST_F(FindTest, SkipsHeavyHiddenAndDeepFoldersButNotHiddenFiles) {
    build("node_modules/a.ipa", 1min);
    build("Pods/b.ipa", 1min);
    build("ios/DerivedData/c.ipa", 1min);
    build(".git/d.ipa", 1min);
    build("1/2/3/4/5/6/7/deep.ipa", 1min);
    build("1/2/3/4/5/6/six.ipa", 2min);
    build("pods/lower.ipa", 3min);  // names are compared with case
    build(".hidden.aab", 4min);
    // The files in skipped folders are the newest, so one wrongly entered would show up first.
    // six.ipa lies six folders down, exactly kProjectDepth; deep.ipa lies seven down.
    EXPECT_EQ(names(), (Names{"1/2/3/4/5/6/six.ipa", "pods/lower.ipa", ".hidden.aab"}));
    EXPECT_EQ(names(std::nullopt, kDownloadsDepth), Names{".hidden.aab"});
}

TEST_F(FindTest, NeverFollowsLinks) {
    const auto target = build("elsewhere/real.ipa");
    fs::create_directories(temp_.path() / "outside");
    build("../outside/linked-dir/x.aab");
    fs::create_symlink(target, root() / "link.ipa");
    fs::create_symlink(temp_.path() / "outside", root() / "folder-link");
    EXPECT_EQ(names(), Names{"elsewhere/real.ipa"});
}

TEST_F(FindTest, StopsAfterTheEntryLimit) {
    fs::create_directories(root() / "a");
    for (std::size_t i = 0; i < kMaxEntries; ++i) std::ofstream(root() / "a" / std::to_string(i));
    // Breadth first means "sub" is entered after "a" is listed, whatever order the directory
    // gives, and by then the limit is used up.
    build("a/sub/late.ipa");  // found without the limit: "a" holds one entry more than may be examined
    EXPECT_EQ(names(), Names{});
}

TEST(ApproveTest, AddsCanonicalPathsAndSkipsVanishedOnes) {
    base::testing::TempFolder temp;
    fs::create_directories(temp.path() / "dir");
    ASSERT_TRUE(base::atomic_write(temp.path() / "dir/App.ipa", "x"));
    ApprovedBuilds approved;
    LocalBuild here;
    here.path = (temp.path() / "dir/../dir/./App.ipa").string();
    LocalBuild gone;
    gone.path = (temp.path() / "gone.ipa").string();
    // The vanished build comes first, which shows that skipping it does not end the loop.
    ASSERT_TRUE(approve_builds(approved, {gone, here}));
    EXPECT_TRUE(approved.with("", [&](auto& paths) -> Result<bool> {
        return paths == std::set<fs::path>{fs::canonical(temp.path() / "dir/App.ipa")};
    }).value());

    // An exception reaches the caller of with() and leaves the state unavailable, so afterwards
    // even a build that exists is refused.
    EXPECT_THROW(approved.with("", [](auto&) -> Result<void> { throw std::runtime_error("broken"); }), std::runtime_error);
    const auto refused = approve_builds(approved, {here});
    ASSERT_FALSE(refused.ok());
    EXPECT_EQ(refused.error(), "Build state is unavailable");
}

}  // namespace
}  // namespace talvoy::build_files
